#include "shell/extensions/sql/connection.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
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

// Prepares, binds and steps one statement, handing every row to `on_row`.
// `writes_only` refuses a statement that would not change the database
// (a read, or BEGIN, COMMIT and the like) before it runs.
Status run_one(sqlite3* db, const std::string& query, const json& values,
               const std::function<void(sqlite3_stmt*)>& on_row, bool writes_only = false) {
  auto prepared = prepare_single(db, query);
  if (!prepared) return prepared.error();
  sqlite3_stmt* statement = prepared.value().get();
  if (writes_only && sqlite3_stmt_readonly(statement))
    return std::string("only statements that change the database can be batched");
  if (auto error = bind_values(statement, values)) return error;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      on_row(statement);
      continue;
    }
    if (rc == SQLITE_DONE) return std::nullopt;
    return sqlite_failure(db, "statement failed");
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

// Settings the page may read (never set), and the pragmas that describe
// the schema, which take a table or index name. Nothing else: a pragma can
// make the schema writable, move temporary files to any folder or switch
// off the journal, and the page needs none of that.
bool page_may_pragma(const char* name, const char* value) {
  static constexpr const char* kReadable[] = {"busy_timeout", "encoding",   "foreign_keys", "freelist_count",
                                              "journal_mode", "page_count", "page_size",    "user_version"};
  static constexpr const char* kSchema[] = {"foreign_key_list", "index_info", "index_list", "index_xinfo",
                                            "table_info",       "table_list", "table_xinfo"};
  if (name == nullptr) return false;
  auto listed = [name](const auto& names) {
    for (const char* known : names)
      if (g_ascii_strcasecmp(name, known) == 0) return true;
    return false;
  };
  return listed(kSchema) || (value == nullptr && listed(kReadable));
}

// The page runs its own SQL on these connections. It may use the database
// it loaded, but never reach another file (ATTACH, and VACUUM INTO, which
// attaches its target), load native code, change the connection's settings
// or leave triggers behind that would run inside the program's own writes.
// The program's own SQL (migrations) may create triggers and set pragmas.
int authorize(void* data, int action, const char* subject, const char* detail, const char*, const char*) {
  const bool program = static_cast<const Authority*>(data)->program;
  switch (action) {
    case SQLITE_ATTACH:
      // A plain VACUUM attaches a private temporary file, named "" (as does
      // "ATTACH ''"): that one reaches no file of anyone's choosing.
      return subject && *subject == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      return detail && g_ascii_strcasecmp(detail, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      return program || page_may_pragma(subject, detail) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
      return program ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

// "<path>.corrupt-<UTC time>", with a counter when that name is taken.
Result<std::string> move_aside(const std::string& path) {
  const GDateTimePtr now(g_date_time_new_now_utc());
  const std::string stamp = take_string(g_date_time_format(now.get(), "%Y%m%dT%H%M%SZ"));
  std::string aside = path + ".corrupt-" + stamp;
  for (int n = 1; g_file_test(aside.c_str(), G_FILE_TEST_EXISTS); ++n)
    aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  if (g_rename(path.c_str(), aside.c_str()) != 0)
    return Result<std::string>::fail("could not move it aside: " + std::string(std::strerror(errno)));
  // The log and the shared-memory index belong to the old file; a log left
  // beside the new one would be replayed into it.
  const std::string wal = path + "-wal";
  if (g_file_test(wal.c_str(), G_FILE_TEST_EXISTS)) g_rename(wal.c_str(), (aside + "-wal").c_str());
  g_unlink((path + "-shm").c_str());
  return Result<std::string>::ok(aside);
}

using DbPtr = std::unique_ptr<sqlite3, ConnectionClose>;

// Opens and sets up one connection: the file at `path`, or a database in
// memory when `path` is null. `code` receives SQLite's result code of a
// failure, to tell a file that is no database from other failures.
Result<DbPtr> open_database(const char* path, int& code, Authority* authority) {
  const char* shown = path ? path : kInMemoryName;
  sqlite3* raw = nullptr;
  // No symbolic link anywhere on the path: the file must be the one inside
  // the folder it is named in.
  const int flags = path ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
  code = sqlite3_open_v2(path ? path : kInMemoryName, &raw, flags, nullptr);
  DbPtr db(raw);
  if (code != SQLITE_OK) {
    const int extended = db ? sqlite3_extended_errcode(db.get()) : code;
    std::string message = extended == SQLITE_CANTOPEN_SYMLINK ? std::string("it is reached through a symbolic link")
                          : db                                ? std::string(sqlite3_errmsg(db.get()))
                                                              : std::string(sqlite3_errstr(code));
    return Result<DbPtr>::fail("could not open the database " + std::string(shown) + ": " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // Refuses writes to the schema table and the other ways of corrupting a
  // database on purpose, whatever a statement manages to ask for.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

  // The first statement reads the file's header: a file that is no
  // database fails here. A database in memory keeps its journal there.
  if (path) {
    auto mode = pragma_text(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode) {
      code = sqlite3_errcode(db.get());
      return Result<DbPtr>::fail(mode.error());
    }
    if (g_ascii_strcasecmp(mode.value().c_str(), "wal") != 0)
      return Result<DbPtr>::fail("could not switch " + std::string(path) + " to write-ahead logging (journal mode is " +
                                 mode.value() + ")");
  }
  if (auto error = run_one(db.get(), "PRAGMA foreign_keys=ON", json::array(), [](sqlite3_stmt*) {})) {
    code = sqlite3_errcode(db.get());
    return Result<DbPtr>::fail(*error);
  }
  // Set up: from here on statements are the page's or the program's.
  sqlite3_set_authorizer(db.get(), authorize, authority);
  code = SQLITE_OK;
  return Result<DbPtr>::ok(std::move(db));
}

// Runs one statement that yields no rows; answers [rows affected, last insert id].
Result<json> execute_one(sqlite3* db, const std::string& query, const json& values, bool writes_only) {
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  if (auto error = run_one(
          db, query, values, [](sqlite3_stmt*) {}, writes_only))
    return Result<json>::fail(*error);
  // sqlite3_changes64 keeps the count of the last writing statement, so a
  // statement that wrote nothing (DDL, a SELECT) must not report it.
  const sqlite3_int64 affected = sqlite3_total_changes64(db) != before ? sqlite3_changes64(db) : 0;
  return Result<json>::ok(json::array({affected, sqlite3_last_insert_rowid(db)}));
}

}  // namespace

Result<Connection> Connection::open(const std::string& path) {
  const std::string directory = take_string(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0)
    return Result<Connection>::fail("could not create the directory " + directory + ": " + std::strerror(errno));

  auto authority = std::make_unique<Authority>();
  int code = SQLITE_OK;
  auto opened = open_database(path.c_str(), code, authority.get());
  if (!opened && code == SQLITE_NOTADB) {
    // Only a file that is not a database at all: a locked or unreadable one
    // stays as it is. Kept aside, not deleted, so nothing is lost.
    auto aside = move_aside(path);
    if (!aside) return Result<Connection>::fail(opened.error() + "; " + aside.error());
    std::fprintf(stderr, "sql: %s is not a database; moved it to %s and created a new one\n", path.c_str(),
                 aside.value().c_str());
    std::fflush(stderr);
    opened = open_database(path.c_str(), code, authority.get());
  }
  if (!opened) return Result<Connection>::fail(opened.error());
  return Result<Connection>::ok(Connection(std::move(opened.value()), std::move(authority)));
}

Result<Connection> Connection::open_in_memory() {
  auto authority = std::make_unique<Authority>();
  int code = SQLITE_OK;
  auto opened = open_database(nullptr, code, authority.get());
  if (!opened) return Result<Connection>::fail(opened.error());
  return Result<Connection>::ok(Connection(std::move(opened.value()), std::move(authority)));
}

Result<json> Connection::execute(const std::string& query, const json& values) {
  return execute_one(db_.get(), query, values, false);
}

Result<json> Connection::batch(const std::vector<BatchStatement>& statements) {
  sqlite3* db = db_.get();
  // IMMEDIATE takes the write lock at once, so no other connection's write
  // can make the transaction fail halfway.
  if (auto error = run_one(db, "BEGIN IMMEDIATE", json::array(), [](sqlite3_stmt*) {}))
    return Result<json>::fail(*error);
  json answers = json::array();
  Status failure;
  for (size_t i = 0; i < statements.size() && !failure; ++i) {
    auto outcome = execute_one(db, statements[i].query, statements[i].values, true);
    if (outcome)
      answers.push_back(std::move(outcome.value()));
    else
      failure = "statement " + std::to_string(i + 1) + ": " + outcome.error();
  }
  if (!failure) failure = run_one(db, "COMMIT", json::array(), [](sqlite3_stmt*) {});
  if (!failure) return Result<json>::ok(std::move(answers));
  // SQLite may have rolled back by itself (a full disk, an interrupt).
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return Result<json>::fail(*failure);
}

Result<json> Connection::select(const std::string& query, const json& values) {
  json rows = json::array();
  if (auto error = run_one(db_.get(), query, values,
                           [&rows](sqlite3_stmt* statement) { rows.push_back(row_object(statement)); }))
    return Result<json>::fail(*error);
  return Result<json>::ok(std::move(rows));
}

Status Connection::run_script(const std::string& sql) {
  // Statements are authorised as they are prepared, which sqlite3_exec
  // does one by one within this call.
  authority_->program = true;
  char* raw = nullptr;
  const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &raw);
  authority_->program = false;
  std::unique_ptr<char, SqliteFree> message(raw);
  if (rc == SQLITE_OK) return std::nullopt;
  return message ? std::string(message.get()) : std::string(sqlite3_errstr(rc));
}

}  // namespace shell::sql
