// Versioned schema migrations and the runner that applies the missing ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/extensions/sql/connection.h"
#include "shell/extensions/sql/result.h"

namespace shell::sql {

enum class MigrationKind { up };

struct Migration {
  int64_t version = 0;
  std::string description;
  // One or more statements. Never change a text once released: applied
  // databases keep its SHA-384 and refuse to load when it differs.
  std::string sql;
  MigrationKind kind = MigrationKind::up;
};

// Brings the database up to date with `migrations`, keeping one row per
// applied migration in `_schema_migrations`. Stops at the first problem: a
// partially applied version, an applied version the list lacks, an applied
// version whose SQL text changed, or a failing statement (that migration is
// rolled back; those before it stay applied).
Status run_migrations(Connection& connection, const std::vector<Migration>& migrations);

}  // namespace shell::sql
