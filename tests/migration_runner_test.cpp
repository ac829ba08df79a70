/*
 * Applies lists of schema migrations to SQLite files in temporary directories, then checks both
 * the tables that result and the rows kept in _schema_migrations. Tests built on the fixture start
 * from a fresh database, call migrate() one or more times, sometimes alter the list or the
 * bookkeeping in between, and read the outcome back as JSON. A result of nullopt means success;
 * otherwise the error text is searched for the version and the reason. The later tests pin the
 * column layout, the indexes and the exact SQL of the released migrations, because databases
 * already in use depend on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "shell/extensions/sql/checksum.h"
#include "shell/extensions/sql/migration.h"
#include "src/cache_migrations.h"
#include "tests/sql_test_support.h"

namespace {

using shell::sql::Connection;
using shell::sql::Migration;
using shell::sql::run_migrations;
using shell::sql::sha384;
using sql_test::json;
using sql_test::rows;

// Gives each test its own directory and an open connection, so nothing carries over from one test
// to the next.
class MigrationRunnerTest : public ::testing::Test {
 protected:
  // The connection is built here rather than in a constructor, which is why db_ is an optional
  // that stays empty until SetUp has run.
  void SetUp() override { db_.emplace(sql_test::open_connection(dir_.file("halvoren.db"))); }

  // Dereferences the optional unchecked, so it may be called only after SetUp has filled db_.
  Connection& db() { return *db_; }

  // Passes on the runner's result: nullopt when the list went through, otherwise the error text.
  std::optional<std::string> migrate(const std::vector<Migration>& migrations) {
    return run_migrations(db(), migrations);
  }

  // Reads the recorded rows in version order, so index i holds version i + 1 for the released
  // list. execution_time is included, so a migration that was run and recorded again would most
  // likely show up when two snapshots are compared. installed_on is left out and checked
  // separately.
  json bookkeeping() {
    return rows(
        db(),
        "SELECT version, description, success, checksum, execution_time FROM _schema_migrations ORDER BY version");
  }

  // Must stay declared before db_: members are destroyed in reverse order, so the connection is
  // closed before the directory object goes away.
  sql_test::TempDir dir_;
  std::optional<Connection> db_;
};

// Imitates an older program that knows only the leading migrations. The count must not exceed the
// length of the list, since resize would then append default-constructed entries instead of
// cutting.
std::vector<Migration> first(size_t count) {
  auto all = halvoren::cache_migrations();
  all.resize(count);
  return all;
}

TEST_F(MigrationRunnerTest, FreshDatabaseGetsAllFiveMigrationsRecorded) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);

  const auto migrations = halvoren::cache_migrations();
  const json recorded = bookkeeping();
  // Fatal on purpose, because the loop indexes the expected list with the positions of the
  // recorded rows.
  ASSERT_EQ(recorded.size(), 5u);
  for (size_t i = 0; i < recorded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorded[i]["version"], migrations[i].version);
    EXPECT_EQ(recorded[i]["description"], migrations[i].description);
    EXPECT_EQ(recorded[i]["success"], 1);
    // The blob arrives as a JSON array of byte values and is turned back into a byte vector to
    // compare with a fresh hash of the SQL text. SHA-384 gives 384 / 8 = 48 bytes, hence the size
    // check that follows.
    EXPECT_EQ(recorded[i]["checksum"].get<std::vector<unsigned char>>(), sha384(migrations[i].sql));
    EXPECT_EQ(recorded[i]["checksum"].size(), 48u);
    EXPECT_NE(recorded[i]["execution_time"], -1);
    // Zero fails too, so even a very quick migration has to record a positive duration.
    EXPECT_GT(recorded[i]["execution_time"].get<int64_t>(), 0);
  }
  // typeof gives the storage class of the value, not the declared type. The column is declared
  // TIMESTAMP, which has numeric affinity in SQLite, but a date string cannot be converted to a
  // number and so stays text.
  const json installed = rows(db(), "SELECT typeof(installed_on) AS kind FROM _schema_migrations WHERE version = 1");
  EXPECT_EQ(installed[0]["kind"], "text");
}

TEST_F(MigrationRunnerTest, DatabaseAtVersion2GetsOnly3To5AndKeepsItsRows) {
  // Stops at version 2, where pending_messages exists but does not yet have its preview columns;
  // the row inserted next therefore has the old shape.
  ASSERT_EQ(migrate(first(2)), std::nullopt);
  ASSERT_TRUE(
      db().execute("INSERT INTO pending_messages (client_msg_id, channel_id, sender_id, type, status, "
                   "sources_json, created_at) VALUES ('c1', 'ch', 'me', 'file', 'uploading', '[]', 't')",
                   json::array()));
  // Taken before the upgrade so that the rows of versions 1 and 2 can be compared field by field
  // afterwards.
  const json before = bookkeeping();

  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);

  const json after = bookkeeping();
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0], before[0]);  // versions 1 and 2 untouched
  EXPECT_EQ(after[1], before[1]);
  // The old row must survive the upgrade, with null in the three columns added later, since they
  // have no default.
  const json kept = rows(db(), "SELECT client_msg_id, preview_data_url, preview_w, preview_h FROM pending_messages");
  EXPECT_EQ(kept, json::parse(R"([{"client_msg_id":"c1","preview_data_url":null,"preview_w":null,"preview_h":null}])"));
}

// Comparing the full snapshots catches a migration that is applied or recorded again, not just a
// changed number of rows.
TEST_F(MigrationRunnerTest, SecondRunChangesNothing) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  const json before = bookkeeping();
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  EXPECT_EQ(bookkeeping(), before);
}

TEST_F(MigrationRunnerTest, OneChangedCharacterOfMigration1IsReportedAsModified) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  auto changed = halvoren::cache_migrations();
  // SQL keywords ignore case, so the statement means the same as before. Only a comparison of
  // checksums can notice the change.
  changed[0].sql[0] = 'c';  // "cREATE": still valid SQL, but not the released text

  const auto error = migrate(changed);
  ASSERT_TRUE(error);
  // The space after the number is part of the search text, so a message about migration 10 would
  // not pass for one about migration 1.
  EXPECT_NE(error->find("migration 1 "), std::string::npos) << *error;
  EXPECT_NE(error->find("modified"), std::string::npos) << *error;
}

TEST_F(MigrationRunnerTest, RowWithSuccessFalseStopsAsPartiallyApplied) {
  ASSERT_EQ(migrate(first(3)), std::nullopt);
  // Sets the flag by hand to produce an unfinished migration, as the runner itself leaves no such
  // row after an ordinary SQL failure; see the rollback test below.
  ASSERT_TRUE(db().execute("UPDATE _schema_migrations SET success = FALSE WHERE version = 3", json::array()));

  const auto error = migrate(halvoren::cache_migrations());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("migration 3 "), std::string::npos) << *error;
  EXPECT_NE(error->find("partially applied"), std::string::npos) << *error;
  EXPECT_EQ(bookkeeping().size(), 3u);  // left as it was: 4 and 5 not applied
}

TEST_F(MigrationRunnerTest, AppliedVersionTheProgramLacksStopsAsMissing) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);

  // The list ends at version 4 while the database records 5, as when an older program opens a
  // newer cache. The run must report this although it has nothing left to apply.
  const auto error = migrate(first(4));
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("migration 5 "), std::string::npos) << *error;
  EXPECT_NE(error->find("missing"), std::string::npos) << *error;
}

TEST_F(MigrationRunnerTest, FailingStatementRollsBackOnlyItsMigrationAndStops) {
  // Version 2 fails only at its third statement, after it has already created a table and inserted
  // a row, so there is real work to undo. Version 3 is valid and shows whether the runner carries
  // on after a failure.
  std::vector<Migration> migrations = {
      {1, "create a", "CREATE TABLE a (x);"},
      {2, "create b", "CREATE TABLE b (x); INSERT INTO b VALUES (1); INSERT INTO nowhere VALUES (1);"},
      {3, "create c", "CREATE TABLE c (x);"},
  };

  const auto error = migrate(migrations);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("migration 2"), std::string::npos) << *error;
  EXPECT_NE(error->find("no such table: nowhere"), std::string::npos) << *error;
  // Only table a may remain: b is missing because SQLite rolls back CREATE TABLE with the rest of
  // the transaction, and c because the run stopped before version 3.
  EXPECT_EQ(rows(db(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('a', 'b', 'c')"),
            json::parse(R"([{"name":"a"}])"));
  // The failed version leaves no row behind. That is what allows its SQL to be corrected below
  // without a checksum mismatch.
  EXPECT_EQ(rows(db(), "SELECT version FROM _schema_migrations"), json::parse(R"([{"version":1}])"));

  // CREATE TABLE b has no IF NOT EXISTS, so this second attempt would fail if anything of the
  // first b had survived. Versions 2 and 3 are then both applied, which brings the bookkeeping to
  // three rows.
  migrations[1].sql = "CREATE TABLE b (x); INSERT INTO b VALUES (1);";
  ASSERT_EQ(migrate(migrations), std::nullopt);
  EXPECT_EQ(bookkeeping().size(), 3u);
}

TEST_F(MigrationRunnerTest, LostBookkeepingFailsAtVersion3WithDuplicateColumn) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  // Removes the record but keeps the tables, so the runner takes the database for a new one and
  // starts again at version 1.
  ASSERT_TRUE(db().execute("DROP TABLE _schema_migrations", json::array()));

  const auto error = migrate(halvoren::cache_migrations());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("migration 3"), std::string::npos) << *error;
  EXPECT_NE(error->find("duplicate column name: preview_data_url"), std::string::npos) << *error;
  // Versions 1 and 2 run again over the existing tables without error and are recorded anew.
  // Version 3 adds a column that is already there and fails, so the count stops at 2.
  EXPECT_EQ(bookkeeping().size(), 2u);
}

TEST_F(MigrationRunnerTest, ListOrderDoesNotMatterButDuplicateVersionsAreRefused) {
  auto reversed = halvoren::cache_migrations();
  // Run in the order given, version 3 would come before version 2, which creates the table it
  // alters. Success therefore shows that the runner goes by version number.
  std::reverse(reversed.begin(), reversed.end());
  ASSERT_EQ(migrate(reversed), std::nullopt);
  EXPECT_EQ(bookkeeping().size(), 5u);

  auto doubled = halvoren::cache_migrations();
  // Index 4 is version 5. The database is already up to date here, so the refusal has to come from
  // checking the list, not from SQL that fails on its second run.
  doubled.push_back(doubled[4]);
  const auto error = migrate(doubled);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("migration 5 twice"), std::string::npos) << *error;
}

TEST_F(MigrationRunnerTest, ConnectionUsesWalForeignKeysAndBusyWait) {
  // Reads the settings back from SQLite through the open connection. The busy timeout is in
  // milliseconds, so a locked database is waited for up to 5 seconds.
  EXPECT_EQ(rows(db(), "PRAGMA journal_mode"), json::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(rows(db(), "PRAGMA foreign_keys"), json::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(rows(db(), "PRAGMA busy_timeout"), json::parse(R"([{"timeout":5000}])"));
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  // Checked while db_ is still open, because SQLite normally deletes the -wal and -shm files when
  // the last connection closes. The migration before it supplies the writes that bring them into
  // being.
  EXPECT_TRUE(std::filesystem::exists(dir_.file("halvoren.db-wal")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("halvoren.db-shm")));
}

TEST(ConnectionOpen, CreatesMissingDirectories) {
  sql_test::TempDir dir;
  // Three directory levels are absent. SQLite creates a database file but not its parent
  // directories, so open() has to make them first.
  const std::string path = dir.file("not/yet/there/halvoren.db");
  auto opened = Connection::open(path);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ConnectionOpen, UnwritableLocationFailsWithClearText) {
  sql_test::TempDir dir;
  // A regular file in place of the parent directory fails for every user, whereas a directory
  // without write permission would not stop a test run as root.
  ASSERT_TRUE(g_file_set_contents(dir.file("file").c_str(), "x", 1, nullptr));
  auto opened = Connection::open(dir.file("file/halvoren.db"));  // a file where a directory should be
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("could not create the directory"), std::string::npos) << opened.error();
}

// The layout every released database relies on, column by column:
// name, declared type, NOT NULL, default, primary key.
struct TableLayout {
  std::string table;
  // One string per column, in table order, with the parts that apply: "content TEXT NOT NULL
  // DEFAULT ''" for example.
  std::vector<std::string> columns;
};

// Lets GoogleTest print a parameter as its table name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TableLayout& layout) { return out << layout.table; }

// Adds a parameter to the migration fixture, so each table is checked in a freshly migrated
// database.
class CacheSchemaTest : public MigrationRunnerTest, public ::testing::WithParamInterface<TableLayout> {};

TEST_P(CacheSchemaTest, TableHasColumnsInDeclaredOrder) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  std::vector<std::string> actual;
  for (const auto& column : rows(db(), "SELECT * FROM pragma_table_info($1) ORDER BY cid", {GetParam().table})) {
    std::string text = column["name"].get<std::string>() + " " + column["type"].get<std::string>();
    // A TEXT PRIMARY KEY does not imply NOT NULL in SQLite, which is why the expected key columns
    // are listed without it.
    if (column["notnull"] == 1) text += " NOT NULL";
    // dflt_value holds the default as SQL text, so an empty string appears as two quotes and a
    // zero as 0. Null means that no default was declared.
    if (!column["dflt_value"].is_null()) text += " DEFAULT " + column["dflt_value"].get<std::string>();
    // pk is the one-based position within the key, so 1 marks the sole column of a simple key.
    // Further columns of a composite key would not be marked by this test.
    if (column["pk"] == 1) text += " PRIMARY KEY";
    actual.push_back(text);
  }
  EXPECT_EQ(actual, GetParam().columns);
}

// Columns added by ALTER TABLE go to the end, which is why the preview columns follow created_at
// in pending_messages. The lambda turns the table name into the test name, so names must be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllTables, CacheSchemaTest,
    ::testing::Values(
        TableLayout{
            "cached_channels",
            {"id TEXT PRIMARY KEY", "type TEXT NOT NULL", "name TEXT", "description TEXT", "avatar_url TEXT",
             "owner_id TEXT NOT NULL", "members_json TEXT", "last_message_json TEXT", "last_message_at TEXT",
             "unread_count INTEGER DEFAULT 0", "pinned_at TEXT", "created_at TEXT NOT NULL", "updated_at TEXT"}},
        TableLayout{"cached_messages",
                    {"id TEXT PRIMARY KEY", "channel_id TEXT NOT NULL", "sender_id TEXT NOT NULL", "sender_json TEXT",
                     "type TEXT NOT NULL", "content TEXT NOT NULL DEFAULT ''", "attachments_json TEXT",
                     "metadata_json TEXT", "reply_to_id TEXT", "reply_to_json TEXT", "reactions_json TEXT",
                     "created_at TEXT NOT NULL", "updated_at TEXT"}},
        TableLayout{"cached_friends",
                    {"id TEXT PRIMARY KEY", "email TEXT NOT NULL", "nickname TEXT NOT NULL", "username TEXT",
                     "avatar_url TEXT", "status_message TEXT", "status TEXT NOT NULL", "created_at TEXT NOT NULL"}},
        TableLayout{"pending_messages",
                    {"client_msg_id TEXT PRIMARY KEY", "channel_id TEXT NOT NULL", "sender_id TEXT NOT NULL",
                     "type TEXT NOT NULL", "status TEXT NOT NULL", "error TEXT", "sources_json TEXT NOT NULL",
                     "multipart_json TEXT", "created_at TEXT NOT NULL", "preview_data_url TEXT", "preview_w INTEGER",
                     "preview_h INTEGER"}},
        TableLayout{"cached_tenants",
                    {"id TEXT PRIMARY KEY", "json TEXT NOT NULL", "sort_order INTEGER NOT NULL DEFAULT 0"}},
        TableLayout{"_schema_migrations",
                    {"version BIGINT PRIMARY KEY", "description TEXT NOT NULL",
                     "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP", "success BOOLEAN NOT NULL",
                     "checksum BLOB NOT NULL", "execution_time BIGINT NOT NULL"}}),
    [](const auto& info) { return info.param.table; });

TEST_F(MigrationRunnerTest, CacheSchemaHasItsIndexesAndNoForeignKeysOrTriggers) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  // Indexes that SQLite creates by itself for primary keys have a null sql and are filtered out.
  // The join yields one row per indexed column, and group_concat folds these into a single text
  // per index.
  const json indexes =
      rows(db(),
           "SELECT m.name AS idx, m.tbl_name AS tbl, group_concat(i.name, ',') AS cols FROM sqlite_master m, "
           "pragma_index_info(m.name) i WHERE m.type = 'index' AND m.sql IS NOT NULL GROUP BY m.name "
           "ORDER BY m.name");
  EXPECT_EQ(indexes, json::parse(R"([
    {"idx":"idx_messages_channel","tbl":"cached_messages","cols":"channel_id"},
    {"idx":"idx_messages_channel_created","tbl":"cached_messages","cols":"channel_id,created_at"},
    {"idx":"idx_pending_channel","tbl":"pending_messages","cols":"channel_id"}])"));
  // The join returns a row for each foreign key column of each table, so a count of zero covers
  // the whole schema, bookkeeping included.
  EXPECT_EQ(
      rows(db(), "SELECT count(*) AS n FROM sqlite_master m, pragma_foreign_key_list(m.name) WHERE m.type = 'table'"),
      json::parse(R"([{"n":0}])"));
  EXPECT_EQ(rows(db(), "SELECT count(*) AS n FROM sqlite_master WHERE type = 'trigger'"), json::parse(R"([{"n":0}])"));
}

TEST_F(MigrationRunnerTest, OmittedContentAndSortOrderTakeTheirDefaults) {
  ASSERT_EQ(migrate(halvoren::cache_migrations()), std::nullopt);
  // Leaves out content, which is NOT NULL, so the insert succeeds only because of the column's
  // default.
  ASSERT_TRUE(
      db().execute("INSERT INTO cached_messages (id, channel_id, sender_id, type, created_at) "
                   "VALUES ('m1', 'c1', 'u1', 'text', '2026-01-01T00:00:00Z')",
                   json::array()));
  ASSERT_TRUE(db().execute("INSERT INTO cached_tenants (id, json) VALUES ('t1', '{}')", json::array()));
  // An empty string and not null must come back, and typeof confirms that it is stored as text.
  EXPECT_EQ(rows(db(), "SELECT content, typeof(content) AS kind FROM cached_messages"),
            json::parse(R"([{"content":"","kind":"text"}])"));
  EXPECT_EQ(rows(db(), "SELECT sort_order FROM cached_tenants"), json::parse(R"([{"sort_order":0}])"));
}

// The released migration texts, pinned by their SHA-384: a failure here
// means a shipped SQL text was edited, which would lock every user out of
// their cache. Add a new version instead.
TEST(CacheMigrations, ReleasedTextsAreUnchanged) {
  // Entry i belongs to version i + 1, and 96 hex digits stand for 48 bytes. A new migration needs
  // a line added here, and the tests above that expect five rows need their counts raised.
  const std::vector<std::string> pinned = {
      "03b5dc362d4256c62dda8a2a9d2a47d3082374916c89236977fd34ef08d93c8204c9bb221b84d12af90092bc35078417",
      "d624fb68b73c769ae85c58e9254a744120591eb5de9a7ccdbc29b5f3efd600ac913df5d3ba0479f3f64066d7ae39a5a0",
      "3053c8540029436032451a6860166d2e93dafa9095f288e8109ad6960157cfc67f9d0db73f5c64f149f378036317d616",
      "82329d8b36cee975c29279cc3defe3122db806effbc27a0e6f48c61bc74dd66e463003edf4aa90d5cf0fdfde1db8aa25",
      "e52376ce636bf56d12502ca81dfd9abf1405be8dd4b5f942a1abd7e76323aa9d877951f349140fc9b8789226f3fb8d61",
  };
  const auto migrations = halvoren::cache_migrations();
  ASSERT_EQ(migrations.size(), pinned.size());
  for (size_t i = 0; i < migrations.size(); ++i) {
    // Versions must run from 1 upwards without gaps, in list order; first() and the index-based
    // checks above rely on it.
    EXPECT_EQ(migrations[i].version, static_cast<int64_t>(i + 1));
    EXPECT_EQ(migrations[i].kind, shell::sql::MigrationKind::up);
    EXPECT_EQ(shell::sql::to_hex(sha384(migrations[i].sql)), pinned[i]) << "version " << i + 1;
  }
}

TEST(CacheMigrations, DescriptionsStartWithTheirFixedWords) {
  const std::vector<std::string> leading = {"create initial tables", "create pending_messages",
                                            "pending_messages.preview_data_url", "pending_messages.preview_w/h",
                                            "cached_tenants"};
  const auto migrations = halvoren::cache_migrations();
  ASSERT_EQ(migrations.size(), leading.size());
  for (size_t i = 0; i < leading.size(); ++i) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The wording
    // after the prefix stays free, except for version 1, which is compared in full below.
    EXPECT_EQ(migrations[i].description.rfind(leading[i], 0), 0u) << migrations[i].description;
    EXPECT_TRUE(g_utf8_validate(migrations[i].description.c_str(), -1, nullptr));
  }
  EXPECT_EQ(migrations[0].description, "create initial tables");
}

}  // namespace
