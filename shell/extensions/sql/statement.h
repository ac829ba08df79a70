// Preparing exactly one statement from a query text.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "shell/extensions/sql/result.h"

namespace shell::sql {

struct StatementFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// Prepares the one statement of `query`. Empty statements (";") and comments
// around it are allowed; any further statement is refused, so a query can
// never smuggle a second, unbound statement past the binding.
Result<StatementPtr> prepare_single(sqlite3* db, const std::string& query);

// `what` + ": " + SQLite's message of the last failure on `db`; a statement
// the connection's authorizer refused also says what is refused.
std::string sqlite_failure(sqlite3* db, const std::string& what);

}  // namespace shell::sql
