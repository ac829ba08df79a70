// Moving values between the page's JSON and SQLite statements.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "shell/extensions/sql/result.h"

namespace shell::sql {

using json = nlohmann::json;

// Binds `values` (a JSON list) to the parameters of `statement` by position:
// "$N" and "?N" take the N-th value, a bare "?" the value at its own index.
// null, booleans (0/1), integers, reals and strings bind as themselves; lists
// and objects bind as their JSON text. Named parameters (":name", "@name"),
// a parameter without a value and values the statement never uses are
// refused, so a caller's mistake is reported instead of storing NULLs.
Status bind_values(sqlite3_stmt* statement, const json& values);

// Column `index` of the current row: INTEGER and REAL as numbers, TEXT as a
// string, NULL as null, BLOB as a list of byte values.
json column_value(sqlite3_stmt* statement, int index);

// The current row as {column name: value}.
json row_object(sqlite3_stmt* statement);

}  // namespace shell::sql
