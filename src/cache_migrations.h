// The schema of the local cache database "sqlite:halvoren.db".
#pragma once

#include <vector>

#include "shell/extensions/sql/migration.h"

namespace halvoren {

// The cache's migrations, versions 1 to 5 in order. Append new versions;
// never edit a released SQL text (applied databases keep its checksum).
std::vector<shell::sql::Migration> cache_migrations();

}  // namespace halvoren
