// One loaded database: its connection and the thread that runs every
// statement on it, in the order they were given. No SQLite call ever runs on
// the caller's (the main loop's) thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/command.h"
#include "shell/extensions/sql/connection.h"
#include "shell/extensions/sql/migration.h"
#include "shell/extensions/sql/serial_worker.h"

namespace shell::sql {

class Database {
 public:
  Database() = default;
  // Finishes the statements already queued, then closes the connection.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file `name` inside `base_dir`, never inside `refused_dir`
  // (see database_file_path), or a database in memory for kInMemoryName,
  // and brings it up to date with `migrations`.
  // `done` runs on the database thread with the outcome.
  void open(std::string base_dir, std::string refused_dir, std::string name, std::vector<Migration> migrations,
            std::function<void(Status)> done);

  // Answer [rows affected, last insert id] / the rows, or the error text.
  void execute(std::string query, json values, Reply reply);
  void select(std::string query, json values, Reply reply);
  // All of `statements` in one transaction, as one job: no statement given
  // meanwhile runs between them.
  void batch(std::vector<BatchStatement> statements, Reply reply);

 private:
  using Statement = Result<json> (Connection::*)(const std::string&, const json&);
  void run(Statement statement, std::string query, json values, Reply reply);
  void post_job(std::function<Result<json>(Connection&)> job, Reply reply);

  std::optional<Connection> connection_;  // used only on the worker thread
  SerialWorker worker_;                   // last: joined before the connection closes
};

}  // namespace shell::sql
