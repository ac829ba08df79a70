#include "shell/extensions/sql/database.h"

#include <memory>

#include "shell/extensions/sql/database_url.h"

namespace shell::sql {

Database::~Database() {
  // Closing is a SQLite call too: it runs on the database thread, after the
  // statements already queued; the worker then ends before the members go.
  worker_.post([this] { connection_.reset(); });
}

void Database::open(std::string base_dir, std::string refused_dir, std::string name, std::vector<Migration> migrations,
                    std::function<void(Status)> done) {
  worker_.post([this, base_dir = std::move(base_dir), refused_dir = std::move(refused_dir), name = std::move(name),
                migrations = std::move(migrations), done = std::move(done)] {
    auto opened = [&]() -> Result<Connection> {
      if (is_in_memory(name)) return Connection::open_in_memory();
      auto path = database_file_path(base_dir, name, refused_dir);
      if (!path) return Result<Connection>::fail(path.error());
      return Connection::open(path.value());
    }();
    if (!opened) return done(opened.error());
    // A database without migrations gets no bookkeeping table either.
    Status migrated = migrations.empty() ? std::nullopt : run_migrations(opened.value(), migrations);
    if (!migrated) connection_.emplace(std::move(opened.value()));
    done(std::move(migrated));
  });
}

void Database::execute(std::string query, json values, Reply reply) {
  run(&Connection::execute, std::move(query), std::move(values), std::move(reply));
}

void Database::select(std::string query, json values, Reply reply) {
  run(&Connection::select, std::move(query), std::move(values), std::move(reply));
}

void Database::batch(std::vector<BatchStatement> statements, Reply reply) {
  post_job([statements = std::move(statements)](Connection& connection) { return connection.batch(statements); },
           std::move(reply));
}

void Database::run(Statement statement, std::string query, json values, Reply reply) {
  post_job([statement, query = std::move(query),
            values = std::move(values)](Connection& connection) { return (connection.*statement)(query, values); },
           std::move(reply));
}

void Database::post_job(std::function<Result<json>(Connection&)> job, Reply reply) {
  // Jobs are copyable functions; the one-shot Reply rides along in a shared box.
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  worker_.post([this, job = std::move(job), shared_reply] {
    if (!connection_) return shared_reply->err("the database is not open");
    auto outcome = job(*connection_);
    if (outcome)
      shared_reply->ok(std::move(outcome.value()));
    else
      shared_reply->err(outcome.error());
  });
}

}  // namespace shell::sql
