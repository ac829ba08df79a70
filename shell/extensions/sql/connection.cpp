#include "shell/extensions/sql/connection.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "shell/extensions/sql/binding.h"
#include "shell/extensions/sql/statement.h"
#include "shell/gobject_ptr.h"

namespace shell::sql {
namespace {

constexpr int kBusyTimeoutMs = 5000;

struct SqliteFree {
  void operator()(char* text) const { sqlite3_free(text); }
};

std::string db_error(sqlite3* db, const std::string& what) { return what + ": " + sqlite3_errmsg(db); }

// Prepares, binds and steps one statement, handing every row to `on_row`.
Status run_one(sqlite3* db, const std::string& query, const json& values,
               const std::function<void(sqlite3_stmt*)>& on_row) {
  auto prepared = prepare_single(db, query);
  if (!prepared) return prepared.error();
  sqlite3_stmt* statement = prepared.value().get();
  if (auto error = bind_values(statement, values)) return error;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      on_row(statement);
      continue;
    }
    if (rc == SQLITE_DONE) return std::nullopt;
    return db_error(db, "statement failed");
  }
}

// Answers the single text a pragma statement yields.
Result<std::string> pragma_text(sqlite3* db, const char* pragma) {
  std::string text;
  auto error = run_one(db, pragma, json::array(), [&text](sqlite3_stmt* statement) {
    if (const auto* value = sqlite3_column_text(statement, 0)) text = reinterpret_cast<const char*>(value);
  });
  if (error) return Result<std::string>::fail(*error);
  return Result<std::string>::ok(text);
}

}  // namespace

Result<Connection> Connection::open(const std::string& path) {
  const std::string directory = take_string(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0)
    return Result<Connection>::fail("could not create the directory " + directory + ": " + std::strerror(errno));

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, ConnectionClose> db(raw);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    return Result<Connection>::fail("could not open the database " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  auto mode = pragma_text(db.get(), "PRAGMA journal_mode=WAL");
  if (!mode) return Result<Connection>::fail(mode.error());
  if (g_ascii_strcasecmp(mode.value().c_str(), "wal") != 0)
    return Result<Connection>::fail("could not switch " + path + " to write-ahead logging (journal mode is " +
                                    mode.value() + ")");
  if (auto error = run_one(db.get(), "PRAGMA foreign_keys=ON", json::array(), [](sqlite3_stmt*) {}))
    return Result<Connection>::fail(*error);
  return Result<Connection>::ok(Connection(std::move(db)));
}

Result<json> Connection::execute(const std::string& query, const json& values) {
  sqlite3* db = db_.get();
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  if (auto error = run_one(db, query, values, [](sqlite3_stmt*) {})) return Result<json>::fail(*error);
  // sqlite3_changes64 keeps the count of the last writing statement, so a
  // statement that wrote nothing (DDL, a SELECT) must not report it.
  const sqlite3_int64 affected = sqlite3_total_changes64(db) != before ? sqlite3_changes64(db) : 0;
  return Result<json>::ok(json::array({affected, sqlite3_last_insert_rowid(db)}));
}

Result<json> Connection::select(const std::string& query, const json& values) {
  json rows = json::array();
  if (auto error = run_one(db_.get(), query, values,
                           [&rows](sqlite3_stmt* statement) { rows.push_back(row_object(statement)); }))
    return Result<json>::fail(*error);
  return Result<json>::ok(std::move(rows));
}

Status Connection::run_script(const std::string& sql) {
  char* raw = nullptr;
  const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &raw);
  std::unique_ptr<char, SqliteFree> message(raw);
  if (rc == SQLITE_OK) return std::nullopt;
  return message ? std::string(message.get()) : std::string(sqlite3_errstr(rc));
}

}  // namespace shell::sql
