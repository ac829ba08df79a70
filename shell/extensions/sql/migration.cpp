/*
 * Applies the schema migrations a database still lacks, in ascending version order, each in a
 * transaction of its own. run_migrations rejects duplicate versions in the list, then creates the
 * bookkeeping table and checks its rows against the list, and only then calls apply for what is
 * absent. The row that marks a migration as done is written in the same transaction as its SQL, so
 * the two are kept or lost together.
 */
#include "shell/extensions/sql/migration.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "shell/extensions/sql/checksum.h"
#include "shell/extensions/sql/statement.h"

namespace shell::sql {
namespace {

constexpr const char* kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS _schema_migrations (\n"
    "    version BIGINT PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    success BOOLEAN NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time BIGINT NOT NULL\n"
    ")";

using Checksum = std::vector<unsigned char>;
using Applied = std::map<int64_t, Checksum>;

std::string name_of(int64_t version) { return "migration " + std::to_string(version); }

// A version read back from the table, which another tool may have filled.
std::string name_of(const json& version) {
  return version.is_number_integer() ? name_of(version.get<int64_t>()) : "migration " + version.dump();
}

Result<Applied> applied_versions(Connection& connection) {
  auto rows = connection.select("SELECT version, checksum FROM _schema_migrations ORDER BY version", json::array());
  if (!rows) return Result<Applied>::fail(rows.error());
  Applied applied;
  for (const auto& row : rows.value()) {
    const json& version = row["version"];
    // A version of 1.5 would otherwise be cut to 1 by get<int64_t>() and pass for another
    // migration.
    if (!version.is_number_integer())
      return Result<Applied>::fail(name_of(version) + " in _schema_migrations is not an integer version");
    const json& checksum = row["checksum"];
    // A checksum that is no list of bytes, such as NULL, becomes an empty one. That cannot equal a
    // SHA-384 digest, so run_migrations reports the version as modified.
    applied[version.get<int64_t>()] = checksum.is_array() ? checksum.get<Checksum>() : Checksum{};
  }
  return Result<Applied>::ok(std::move(applied));
}

// The bookkeeping row binds its checksum as a BLOB, which the JSON values of
// Connection::execute cannot carry.
Status insert_bookkeeping(Connection& connection, const Migration& migration, const Checksum& checksum) {
  sqlite3* db = connection.handle();
  // execution_time starts at -1 because the duration is not known until the commit is over; apply
  // fills it in afterwards.
  auto prepared = prepare_single(db,
                                 "INSERT INTO _schema_migrations (version, description, success, checksum, "
                                 "execution_time) VALUES (?1, ?2, TRUE, ?3, -1)");
  if (!prepared) return prepared.error();
  sqlite3_stmt* statement = prepared.value().get();
  sqlite3_bind_int64(statement, 1, migration.version);
  sqlite3_bind_text64(statement, 2, migration.description.data(), migration.description.size(), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
  sqlite3_bind_blob64(statement, 3, checksum.data(), checksum.size(), SQLITE_TRANSIENT);
  if (sqlite3_step(statement) != SQLITE_DONE) return std::string(sqlite3_errmsg(db));
  return std::nullopt;
}

void roll_back(Connection& connection) {
  // Some errors end the transaction by themselves; only roll back what is open.
  if (!sqlite3_get_autocommit(connection.handle())) connection.run_script("ROLLBACK");
}

Status apply(Connection& connection, const Migration& migration) {
  const auto started = std::chrono::steady_clock::now();
  const std::string name = name_of(migration.version);
  // IMMEDIATE asks for the write lock at once, so a locked database fails here, before any of the
  // migration's SQL has run.
  if (auto error = connection.run_script("BEGIN IMMEDIATE")) return "could not start " + name + ": " + *error;
  if (auto error = connection.run_script(migration.sql)) {
    roll_back(connection);
    return "error while applying " + name + ": " + *error;
  }
  if (auto error = insert_bookkeeping(connection, migration, sha384(migration.sql))) {
    roll_back(connection);
    return "could not record " + name + ": " + *error;
  }
  // A failed COMMIT can leave the transaction open, for instance when the database is busy, so it
  // is rolled back too.
  if (auto error = connection.run_script("COMMIT")) {
    roll_back(connection);
    return "could not commit " + name + ": " + *error;
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  // Runs after the commit, outside the transaction. If it fails the run stops with an error, but
  // the migration stays applied with -1 as its time.
  auto updated = connection.execute("UPDATE _schema_migrations SET execution_time = $1 WHERE version = $2",
                                    json::array({static_cast<int64_t>(elapsed), migration.version}));
  if (!updated) return "could not record the duration of " + name + ": " + updated.error();
  return std::nullopt;
}

}  // namespace

Status run_migrations(Connection& connection, const std::vector<Migration>& migrations) {
  std::vector<const Migration*> ordered;
  for (const auto& migration : migrations) ordered.push_back(&migration);
  std::sort(ordered.begin(), ordered.end(),
            [](const Migration* a, const Migration* b) { return a->version < b->version; });
  // Sorting makes equal versions neighbours: 3, 1, 3 becomes 1, 3, 3, so comparing each with the
  // one before finds the pair.
  for (size_t i = 1; i < ordered.size(); ++i)
    if (ordered[i]->version == ordered[i - 1]->version)
      return "the program lists " + name_of(ordered[i]->version) + " twice";

  if (auto error = connection.run_script(kCreateBookkeeping)) return "could not create _schema_migrations: " + *error;

  // insert_bookkeeping writes only TRUE, so a FALSE row comes from something else.
  auto partial = connection.select(
      "SELECT version FROM _schema_migrations WHERE success = FALSE ORDER BY version LIMIT 1", json::array());
  if (!partial) return partial.error();
  if (!partial.value().empty())
    return name_of(partial.value()[0]["version"]) +
           " is partially applied; repair the database and remove its row from _schema_migrations";

  auto applied = applied_versions(connection);
  if (!applied) return applied.error();
  for (const auto& [version, _] : applied.value()) {
    // The init capture copies the structured binding, which a C++17 lambda cannot capture by name.
    const bool known =
        std::any_of(ordered.begin(), ordered.end(), [v = version](const Migration* m) { return m->version == v; });
    if (!known) return name_of(version) + " was applied but is missing from this program";
  }

  // Gaps are filled wherever they lie: with 1 and 3 applied and 1, 2, 3 listed, only 2 runs.
  // Checksums are compared along the way, so a changed text at 3 is reported after 2 has been
  // applied.
  for (const Migration* migration : ordered) {
    auto found = applied.value().find(migration->version);
    if (found == applied.value().end()) {
      if (auto error = apply(connection, *migration)) return error;
    } else if (found->second != sha384(migration->sql)) {
      return name_of(migration->version) + " was applied but its SQL text has been modified";
    }
  }
  return std::nullopt;
}

}  // namespace shell::sql
