// One SQLite connection: opened in write-ahead-log mode (a database in
// memory keeps its journal there) with foreign keys on and a 5 s busy wait,
// running one statement per call with bound values.
// Not thread-safe: its owner uses it from one thread at a time.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/extensions/sql/result.h"

namespace shell::sql {

using json = nlohmann::json;

// One statement of a batch: its text and the values bound to it.
struct BatchStatement {
  std::string query;
  json values;
};

struct ConnectionClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// Whose SQL a connection is preparing: the page's (limited) or the
// program's own (migrations). Kept apart from the connection so that the
// authoriser's pointer to it survives the connection being moved.
struct Authority {
  bool program = false;
};

// The name that SQLite, and a "sqlite::memory:" URL, give a database kept
// in memory only.
inline constexpr const char* kInMemoryName = ":memory:";

class Connection {
 public:
  // Opens (and creates when missing) the file at `path`, creating its
  // directory first.
  static Result<Connection> open(const std::string& path);
  // A new database in memory, gone when the connection closes.
  static Result<Connection> open_in_memory();

  // Runs exactly one statement. Answers [rows affected, last insert id].
  Result<json> execute(const std::string& query, const json& values);
  // Runs exactly one statement. Answers its rows as {column name: value}.
  Result<json> select(const std::string& query, const json& values);

  // Runs every statement in one transaction: all of them take effect or
  // none. Each must change the database (reads and transaction control are
  // refused before anything runs). Answers [rows affected, last insert id]
  // per statement; a failure names the statement by its position from 1.
  Result<json> batch(const std::vector<BatchStatement>& statements);

  // Runs the program's own SQL text, which may hold several statements and
  // takes no values (migrations). It may do what the page's statements may
  // not (create triggers, set pragmas). Never pass page input here.
  Status run_script(const std::string& sql);

  sqlite3* handle() const { return db_.get(); }

 private:
  Connection(std::unique_ptr<sqlite3, ConnectionClose> db, std::unique_ptr<Authority> authority)
      : authority_(std::move(authority)), db_(std::move(db)) {}

  std::unique_ptr<Authority> authority_;  // outlives db_, whose authoriser reads it
  std::unique_ptr<sqlite3, ConnectionClose> db_;
};

}  // namespace shell::sql
