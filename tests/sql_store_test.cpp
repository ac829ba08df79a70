/*
 * Tests the SQL storage from the inside out. Statements, bind values and batches run straight on a
 * Connection, database URLs are resolved on their own, and the remaining tests go through the
 * extension's commands as found in a CommandRegistry. There, start() hands a command to its
 * handler, wait() turns the main context until the answer lands in a shared slot, and call(), ok()
 * and error() build on those two. The test thread has to own the main context from SetUp to
 * TearDown, or answers would not be queued to it. Database files live in a temporary folder that
 * outlasts make_extension(), which is how a restart of the program is played.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/command.h"
#include "shell/extensions/sql/connection.h"
#include "shell/extensions/sql/database_url.h"
#include "shell/extensions/sql/sql_extension.h"
#include "tests/sql_test_support.h"

namespace {

using shell::Answer;
using shell::sql::Connection;
using sql_test::json;
using sql_test::rows;

// ---------------------------------------------------------------------------
// Statements on one connection

class ConnectionTest : public ::testing::Test {
 protected:
  // Each test gets a fresh database with two empty tables. Column v of t has no declared type, so
  // SQLite applies no conversion and typeof(v) shows what was really bound. Table x has an INTEGER
  // PRIMARY KEY, which makes insert ids predictable from 1, and a UNIQUE name, which gives the
  // tests a constraint to violate.
  void SetUp() override {
    db_.emplace(sql_test::open_connection(dir_.file("store.db")));
    ASSERT_TRUE(db().execute("CREATE TABLE t (v)", json::array()));
    ASSERT_TRUE(db().execute("CREATE TABLE x (id INTEGER PRIMARY KEY, name TEXT UNIQUE)", json::array()));
  }
  // Valid once SetUp has filled db_; before that the optional is empty and must not be
  // dereferenced.
  Connection& db() { return *db_; }

  // Declared before db_ on purpose of order: members are destroyed in reverse, so the connection
  // is closed before the folder object that holds its file goes.
  sql_test::TempDir dir_;
  std::optional<Connection> db_;
};

// One value to bind and what should become of it. read_back is kept apart from value because the
// two can differ: true is stored as the integer 1, and a list or object is stored as its JSON
// text.
struct BindCase {
  std::string label;
  json value;
  std::string stored_type;  // typeof() in SQLite
  json read_back;
};

// gtest uses this to print the parameter, so a failing case shows its label instead of the raw
// bytes of the struct. The same holds for the other operators of this kind below.
std::ostream& operator<<(std::ostream& out, const BindCase& c) { return out << c.label; }

class BindingTest : public ConnectionTest, public ::testing::WithParamInterface<BindCase> {};

// Binds the value through a statement, then reads it back together with SQLite's own view of its
// type. The fixture's table starts empty, so exactly one row is expected.
TEST_P(BindingTest, ValueIsStoredAsItsTypeAndReadBack) {
  const BindCase& c = GetParam();
  // json::array() wraps the value once more, which matters when the value is itself a list:
  // [1,"a",null] is passed as [[1,"a",null]], one value for $1 and not three.
  auto inserted = db().execute("INSERT INTO t (v) VALUES ($1)", json::array({c.value}));
  ASSERT_TRUE(inserted) << inserted.error();
  const json stored = rows(db(), "SELECT typeof(v) AS type, v FROM t");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["type"], c.stored_type);
  EXPECT_EQ(stored[0]["v"], c.read_back);
  // The count can only be read while table x exists, so this catches hostile text that was run as
  // SQL instead of being stored.
  EXPECT_EQ(rows(db(), "SELECT count(*) AS n FROM x"), json::parse(R"([{"n":0}])"));  // still there
}

// The edges are deliberate: int64 max is the largest integer SQLite can store, and the text with
// an embedded NUL is built with an explicit length of 3, since a plain C string would end after
// the "a". The hostile texts must come back letter for letter, which shows that neither quotes nor
// a $1 inside a value are interpreted. The label becomes part of the test's name, so it may hold
// only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Values, BindingTest,
    ::testing::Values(BindCase{"null", nullptr, "null", nullptr}, BindCase{"true", true, "integer", 1},
                      BindCase{"false", false, "integer", 0}, BindCase{"integer", 42, "integer", 42},
                      BindCase{"negative", -7, "integer", -7},
                      BindCase{"int64_max", std::numeric_limits<int64_t>::max(), "integer",
                               std::numeric_limits<int64_t>::max()},
                      BindCase{"real", 1.5, "real", 1.5}, BindCase{"text", "hello", "text", "hello"},
                      BindCase{"empty_text", "", "text", ""}, BindCase{"korean", "안녕하세요", "text", "안녕하세요"},
                      BindCase{"embedded_nul", std::string("a\0b", 3), "text", std::string("a\0b", 3)},
                      BindCase{"hostile_quote", "'; DROP TABLE x; --", "text", "'; DROP TABLE x; --"},
                      BindCase{"hostile_placeholder", "$1); DELETE FROM x; --", "text", "$1); DELETE FROM x; --"},
                      BindCase{"array_as_json", json::array({1, "a", nullptr}), "text", R"([1,"a",null])"},
                      BindCase{"object_as_json", json{{"k", json{{"n", 1}}}}, "text", R"({"k":{"n":1}})"}),
    [](const auto& info) { return info.param.label; });

// A query, its bind values and the single row it should answer. The values are told apart by
// column name, so a swap of two places shows.
struct PlaceholderCase {
  std::string query;
  json values;
  json row;
};

class PlaceholderTest : public ConnectionTest, public ::testing::WithParamInterface<PlaceholderCase> {};

// Every query here is a SELECT without a table, so it answers exactly one row; the expected row is
// wrapped in a list to match the shape of a select result.
TEST_P(PlaceholderTest, ValuesGoToTheirNumberedPlace) {
  auto result = db().select(GetParam().query, GetParam().values);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), json::array({GetParam().row}));
}

// Covers $n, ?n and the bare ?, which takes the next place in turn. With $2 before $1 the values
// "one","two" arrive as "two","one", so the number decides and not the order of appearance. A
// number used twice needs one value only, and '$1' inside quotes is plain text that takes no
// value.
INSTANTIATE_TEST_SUITE_P(
    Orders, PlaceholderTest,
    ::testing::Values(PlaceholderCase{"SELECT $1 AS a, $2 AS b", {"one", "two"}, {{"a", "one"}, {"b", "two"}}},
                      PlaceholderCase{"SELECT $2 AS a, $1 AS b", {"one", "two"}, {{"a", "two"}, {"b", "one"}}},
                      PlaceholderCase{"SELECT $1 AS a, $1 AS b", {7}, {{"a", 7}, {"b", 7}}},
                      PlaceholderCase{"SELECT ? AS a, ? AS b", {"one", "two"}, {{"a", "one"}, {"b", "two"}}},
                      PlaceholderCase{"SELECT ?2 AS a, ?1 AS b", {"one", "two"}, {{"a", "two"}, {"b", "one"}}},
                      PlaceholderCase{"SELECT '$1' AS a, $1 AS b", {"v"}, {{"a", "$1"}, {"b", "v"}}}));

// A call that execute() must turn down. The error field is a part of the expected message, not the
// whole of it.
struct RefusedCase {
  std::string label;
  std::string query;
  json values;
  std::string error;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.label; }

class RefusedStatementTest : public ConnectionTest, public ::testing::WithParamInterface<RefusedCase> {};

// Looks at the error first and then at the database. Table t must still be empty, so the valid
// first statement of a refused text has not run either, and both tables must still be listed in
// the schema, so the second has not run.
TEST_P(RefusedStatementTest, NothingRunsAndTheErrorSaysWhy) {
  const RefusedCase& c = GetParam();
  auto result = db().execute(c.query, c.values);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
  // The message can quote the caller's SQL. If it were cut in the middle of a multi-byte
  // character, the JSON library would throw on serializing the answer.
  EXPECT_TRUE(g_utf8_validate(result.error().c_str(), -1, nullptr)) << "the answer must be valid JSON text";
  EXPECT_EQ(rows(db(), "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":0}])"));
  // sqlite_master has one row for each table, so 2 means that neither t nor x was dropped.
  EXPECT_EQ(rows(db(), "SELECT count(*) AS n FROM sqlite_master WHERE name IN ('t', 'x')"),
            json::parse(R"([{"n":2}])"));
}

// Extra separators and comments between two statements must not hide the second. The long case
// puts 8 + 40 = 48 plain bytes before a run of three-byte characters, so that a cut by byte count
// can fall inside one. The NUL case counts 24 bytes of INSERT, the NUL and 14 bytes after it, 39
// in all; SQLite stops reading at the NUL, so the rest would go unnoticed. Note that {} builds a
// JSON null here, not an empty list, while {{"v", 1}} builds an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStatementTest,
    ::testing::Values(
        RefusedCase{"second_statement", "INSERT INTO t VALUES ($1); DROP TABLE x", {1}, "only one SQL statement"},
        RefusedCase{"second_after_empty", "INSERT INTO t VALUES (1);; ;\n DROP TABLE x;", {}, "only one SQL statement"},
        RefusedCase{
            "second_after_comment", "INSERT INTO t VALUES (1); /* c */ DROP TABLE x", {}, "only one SQL statement"},
        RefusedCase{"long_second_cut_at_a_character",
                    "INSERT INTO t VALUES (1); SELECT '" + std::string(40, 'a') + "한한한한한한한한한한한한" + "'",
                    {},
                    "only one SQL statement"},
        RefusedCase{"broken_second", "INSERT INTO t VALUES (1); garbage", {}, "only one SQL statement"},
        RefusedCase{"nul_hides_rest", std::string("INSERT INTO t VALUES (1)\0; DROP TABLE x", 39), {}, "NUL character"},
        RefusedCase{"empty", "", {}, "no SQL statement"},
        RefusedCase{"only_separators", " ;\n; -- nothing", {}, "no SQL statement"},
        RefusedCase{"syntax", "INSERT INTO t VALUES (", {}, "could not prepare statement: incomplete input"},
        RefusedCase{"missing_value", "INSERT INTO t VALUES ($2)", {1}, "no value for parameter 2"},
        RefusedCase{"unused_values", "INSERT INTO t VALUES ($1)", {1, 2}, "2 values given but the statement uses 1"},
        RefusedCase{"named_parameter", "INSERT INTO t VALUES (:v)", {1}, "named parameter :v is not supported"},
        RefusedCase{"values_not_a_list", "INSERT INTO t VALUES ($1)", {{"v", 1}}, "bind values must be a list"},
        RefusedCase{
            "integer_too_large", "INSERT INTO t VALUES ($1)", {std::numeric_limits<uint64_t>::max()}, "too large"}),
    [](const auto& info) { return info.param.label; });

// The counterpart of the refusals above: separators, blanks and comments before or after a single
// statement do not count as a second one.
TEST_F(ConnectionTest, SingleStatementWithTrailingSeparatorsAndCommentsRuns) {
  for (const std::string query : {"INSERT INTO t VALUES (1);", "INSERT INTO t VALUES (2) ;  \n;",
                                  "INSERT INTO t VALUES (3); -- note", ";\nINSERT INTO t VALUES (4)"}) {
    auto result = db().execute(query, json::array());
    EXPECT_TRUE(result) << query << ": " << result.error();
  }
  // Four different values prove that each text ran, and ran once.
  EXPECT_EQ(rows(db(), "SELECT v FROM t ORDER BY v"), json::parse(R"([{"v":1},{"v":2},{"v":3},{"v":4}])"));
}

// The answer of execute() is the pair [rows affected, last insert id]. The calls below build on
// each other, so their order matters: the ids continue from one call to the next.
TEST_F(ConnectionTest, ExecuteAnswersRowsAffectedAndLastInsertId) {
  auto answer = [this](const std::string& query, const json& values = json::array()) {
    auto result = db().execute(query, values);
    EXPECT_TRUE(result) << query << ": " << result.error();
    return result ? result.value() : json();
  };
  EXPECT_EQ(answer("INSERT INTO x (name) VALUES ($1)", {"a"}), json::array({1, 1}));
  // One statement inserts ids 2 and 3: two rows affected, and the id reported is that of the last
  // row.
  EXPECT_EQ(answer("INSERT INTO x (name) VALUES ($1), ($2)", {"b", "c"}), json::array({2, 3}));
  // Rows 2 and 3 match id > 1. An UPDATE inserts nothing, so the last insert id stays at 3.
  EXPECT_EQ(answer("UPDATE x SET name = name || '!' WHERE id > 1"), json::array({2, 3}));
  // SQLite's change counter keeps its value across statements that change no rows, so reading it
  // blindly would answer 2 here. The same goes for the SELECT that follows.
  EXPECT_EQ(answer("CREATE TABLE y (z)"), json::array({0, 3}));  // not the UPDATE's count again
  EXPECT_EQ(answer("SELECT * FROM x"), json::array({0, 3}));
  EXPECT_EQ(answer("DELETE FROM x"), json::array({3, 3}));
}

// Shows the JSON form of each SQLite type in one row. A blob becomes a list of byte numbers,
// x'00ff10' giving [0,255,16], and an empty blob an empty list, not null. The text made of bytes
// ff 41 is not valid UTF-8: ff is replaced by U+FFFD and 41 stays as "A".
TEST_F(ConnectionTest, SelectAnswersRowObjectsWithTypedValues) {
  auto result = db().select(
      "SELECT 1 AS i, 2.5 AS r, 'txt' AS s, NULL AS n, x'00ff10' AS b, x'' AS e, CAST(x'ff41' AS TEXT) AS bad",
      json::array());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(),
            json::parse(R"([{"i":1,"r":2.5,"s":"txt","n":null,"b":[0,255,16],"e":[],"bad":"\uFFFDA"}])"));
  // dump() throws on invalid UTF-8 by default, so this fails if the raw ff byte got through to the
  // answer.
  EXPECT_NO_THROW(result.value().dump());

  // No rows is an empty list, so the caller can loop over the result without a null check.
  EXPECT_EQ(rows(db(), "SELECT v FROM t"), json::array());
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (3), (1), (2)", json::array()));
  EXPECT_EQ(rows(db(), "SELECT v FROM t ORDER BY v DESC"), json::parse(R"([{"v":3},{"v":2},{"v":1}])"));
}

// The prefix tells at which stage a statement failed. A duplicate name is found only while
// running, whereas an unknown table is already found while the statement is being prepared. The
// rest is SQLite's own wording.
TEST_F(ConnectionTest, DatabaseErrorsArePrefixedTexts) {
  ASSERT_TRUE(db().execute("INSERT INTO x (name) VALUES ('dup')", json::array()));
  auto duplicate = db().execute("INSERT INTO x (name) VALUES ('dup')", json::array());
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error(), "statement failed: UNIQUE constraint failed: x.name");
  auto unknown = db().select("SELECT * FROM nowhere", json::array());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "could not prepare statement: no such table: nowhere");
}

// ---------------------------------------------------------------------------
// Batches: several statements, one transaction

TEST_F(ConnectionTest, BatchAppliesEveryStatementAndAnswersEach) {
  // Three statements in one call, each with its own values. The braces are a list of query and
  // values pairs.
  auto result = db().batch({{"INSERT INTO x (name) VALUES ($1)", {"a"}},
                            {"INSERT INTO x (name) VALUES ($1), ($2)", {"b", "c"}},
                            {"DELETE FROM x WHERE name = $1", {"a"}}});
  ASSERT_TRUE(result) << result.error();
  // One [rows affected, last insert id] pair per statement, in order: "a" gets id 1, "b" and "c"
  // get 2 and 3, and the DELETE removes one row while the last insert id remains 3.
  EXPECT_EQ(result.value(), json::parse("[[1,1],[2,3],[1,3]]"));
  EXPECT_EQ(rows(db(), "SELECT name FROM x ORDER BY id"), json::parse(R"([{"name":"b"},{"name":"c"}])"));
  EXPECT_TRUE(db().batch({}));  // an empty batch is an empty transaction
}

// A batch that must fail, with the complete error text. Statements are counted from 1 in that
// text.
struct BatchFailureCase {
  std::string label;
  std::vector<shell::sql::BatchStatement> statements;
  std::string error;
};

std::ostream& operator<<(std::ostream& out, const BatchFailureCase& c) { return out << c.label; }

class BatchFailureTest : public ConnectionTest, public ::testing::WithParamInterface<BatchFailureCase> {};

// The row "kept" is the witness. Three of the batches first delete everything in x and then fail,
// so the row can only be there afterwards if the deletion was undone or never carried out. The
// final insert shows that the connection still accepts writes.
TEST_P(BatchFailureTest, LeavesTheDatabaseAsItWasAndNamesTheStatement) {
  ASSERT_TRUE(db().execute("INSERT INTO x (name) VALUES ('kept')", json::array()));
  auto result = db().batch(GetParam().statements);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(rows(db(), "SELECT name FROM x"), json::parse(R"([{"name":"kept"}])"));
  EXPECT_TRUE(db().execute("INSERT INTO x (name) VALUES ('after')", json::array())) << "no transaction left open";
}

// In the first case statement 2 inserts "dup" and statement 3 collides with it, so two statements
// that worked have to be undone. A COMMIT inside a batch would make the DELETE permanent and leave
// the later statements outside the transaction, hence its refusal. The last case shows that the
// one-statement rule applies to each entry, with the refused text quoted after the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFailureTest,
    ::testing::Values(
        BatchFailureCase{"constraint_in_the_middle",
                         {{"DELETE FROM x", {}},
                          {"INSERT INTO x (name) VALUES ($1)", {"dup"}},
                          {"INSERT INTO x (name) VALUES ($1)", {"dup"}}},
                         "statement 3: statement failed: UNIQUE constraint failed: x.name"},
        BatchFailureCase{"a_read",
                         {{"DELETE FROM x", {}}, {"SELECT * FROM x", {}}},
                         "statement 2: only statements that change the database can be batched"},
        BatchFailureCase{"its_own_commit",
                         {{"DELETE FROM x", {}}, {"COMMIT", {}}, {"INSERT INTO x (name) VALUES ('late')", {}}},
                         "statement 2: only statements that change the database can be batched"},
        BatchFailureCase{"two_statements_in_one",
                         {{"DELETE FROM x; INSERT INTO x (name) VALUES ('sneaked')", {}}},
                         "statement 1: only one SQL statement may be run per call; refused the text after it: "
                         "INSERT INTO x (name) VALUES ('sneaked')"}),
    [](const auto& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// Database URLs

struct UrlCase {
  // The URL as the page gives it, scheme included.
  std::string url;
  std::optional<std::string> file;  // relative to the base directory; nothing when refused
};

class DatabaseUrlTest : public ::testing::TestWithParam<UrlCase> {};

// An accepted URL must give exactly the base directory plus the file. A refused one must repeat
// the URL in its error, so the reader can tell which database was meant.
TEST_P(DatabaseUrlTest, ResolvesInsideTheBaseDirectoryOnly) {
  auto resolved = shell::sql::resolve_database_url(GetParam().url, "/base");
  if (GetParam().file) {
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(resolved.value(), "/base/" + *GetParam().file);
  } else {
    ASSERT_FALSE(resolved) << resolved.value();
    EXPECT_NE(resolved.error().find(GetParam().url), std::string::npos) << resolved.error();
  }
}

// A ".." is judged by where it leads: sub/../../halvoren.db enters sub, returns to the base and
// then leaves it. "dir/" and the bare scheme name no file, and a name without a scheme is not
// taken as a path. The file: prefix is refused in either letter case.
INSTANTIATE_TEST_SUITE_P(
    Urls, DatabaseUrlTest,
    ::testing::Values(UrlCase{"sqlite:halvoren.db", "halvoren.db"}, UrlCase{"sqlite:sub/other.db", "sub/other.db"},
                      UrlCase{"sqlite:/etc/passwd", std::nullopt}, UrlCase{"sqlite:../halvoren.db", std::nullopt},
                      UrlCase{"sqlite:sub/../../halvoren.db", std::nullopt}, UrlCase{"sqlite:dir/", std::nullopt},
                      UrlCase{"sqlite:", std::nullopt}, UrlCase{"halvoren.db", std::nullopt},
                      UrlCase{"postgres://host/db", std::nullopt},
                      // SQLite's own URIs carry a path and options of their own.
                      UrlCase{"sqlite:file:/tmp/elsewhere.db", std::nullopt},
                      UrlCase{"sqlite:FILE:halvoren.db?mode=memory", std::nullopt},
                      UrlCase{"sqlite:file:halvoren.db", std::nullopt}));

// ---------------------------------------------------------------------------
// The extension's commands, driven as the bridge drives them

class SqlExtensionTest : public ::testing::Test {
 protected:
  using Pending = std::shared_ptr<std::optional<Answer>>;

  void SetUp() override {
    // Hold the main context as a running main loop does, so that answers
    // from worker threads are queued to it rather than run on the worker.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    make_extension();
  }
  // The extension goes first, while this thread still owns the context. The release pairs with the
  // acquire in SetUp and must come from the same thread.
  void TearDown() override {
    extension_.reset();
    g_main_context_release(nullptr);
  }

  // A new extension stands for a new process.
  void make_extension(shell::sql::MigrationSets migrations = notes_migrations()) {
    // The old registry is replaced before the extension, so no handler registered by the old
    // extension is left when the next line destroys it. config_ is not touched: database files
    // survive, while whatever the extension remembered in memory is lost.
    registry_ = shell::CommandRegistry();
    extension_ = std::make_unique<shell::sql::SqlExtension>(std::move(migrations));
    // A subfolder that nobody has created at this point, so loading a database has to create it.
    extension_->set_base_dir(config_.path() + "/config");
    extension_->register_commands(registry_);
  }

  // Migrations are looked up by the exact database URL. Each has a version, a description and its
  // SQL; other URLs have no migrations in this set.
  static shell::sql::MigrationSets notes_migrations() {
    return {{"sqlite:app.db",
             {{1, "create notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"},
              {2, "add notes.tag", "ALTER TABLE notes ADD COLUMN tag TEXT;"}}}};
  }

  // Passes a command to its handler and returns without turning the main context. The slot is
  // shared between caller and reply, because the answer may come long after this function has
  // returned, or even after the caller has dropped its copy. An empty slot means not answered yet.
  Pending start(const std::string& command, const json& args) {
    auto answer = std::make_shared<std::optional<Answer>>();
    const auto* handler = registry_.find(shell::command_key("sql", command));
    if (!handler) {
      // An unknown command marks the test as failed and returns a slot that nobody will fill, so a
      // wait() on it runs into its time limit.
      ADD_FAILURE() << "no handler for " << command;
      return answer;
    }
    (*handler)(shell::CallContext{}, args, shell::Reply([answer](Answer a) { *answer = std::move(a); }));
    return answer;
  }

  // Turns the main context by hand until the slot is filled. The iteration does not block, so the
  // deadline is checked even when nothing arrives; with nothing to dispatch it sleeps half a
  // millisecond instead of spinning. The clock is steady, so a change of the system time does not
  // matter. A timeout becomes an ordinary failed answer, which keeps a hanging command from
  // hanging the test run.
  static Answer wait(const Pending& answer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer->has_value() && std::chrono::steady_clock::now() < deadline)
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
    if (!answer->has_value()) return Answer::failure("test: no answer within 10 s");
    return **answer;
  }

  // Start and wait in one step. Other commands still under way may be answered during the wait as
  // well.
  Answer call(const std::string& command, const json& args) { return wait(start(command, args)); }

  // For commands that should succeed. A failure is recorded with the command, its arguments and
  // the error, but the test goes on with whatever value the answer holds.
  json ok(const std::string& command, const json& args) {
    Answer answer = call(command, args);
    EXPECT_TRUE(answer.ok) << command << " " << args.dump() << ": " << answer.error;
    return answer.value;
  }

  // The mirror of ok(): success is the failure here. Because the check is built in, callers may
  // ignore the returned text when any refusal will do.
  std::string error(const std::string& command, const json& args) {
    Answer answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args.dump() << " answered " << answer.value.dump();
    return answer.error;
  }

  // Stays the same for the whole test, across every make_extension().
  sql_test::TempDir config_;
  shell::CommandRegistry registry_;
  std::unique_ptr<shell::sql::SqlExtension> extension_;
};

// Follows one database through its life, including the forms the values argument can take: a list,
// left out, or null.
TEST_F(SqlExtensionTest, LoadExecuteSelectCloseRoundTrip) {
  EXPECT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  EXPECT_TRUE(std::filesystem::exists(config_.path() + "/config/app.db"));

  // The hostile text travels as a bound value and must end up as a plain row. The null stands for
  // SQL NULL in tag.
  EXPECT_EQ(ok("execute", {{"db", "sqlite:app.db"},
                           {"query", "INSERT INTO notes (body, tag) VALUES ($1, $2)"},
                           {"values", {"'; DROP TABLE notes; --", nullptr}}}),
            json::array({1, 1}));
  EXPECT_EQ(ok("execute", {{"db", "sqlite:app.db"}, {"query", "INSERT INTO notes (body) VALUES ('plain')"}}),
            json::array({1, 2}));
  // Explicit null for values counts as no values, just like leaving the key out as the insert
  // before did.
  EXPECT_EQ(
      ok("select",
         {{"db", "sqlite:app.db"}, {"query", "SELECT id, body, tag FROM notes ORDER BY id"}, {"values", nullptr}}),
      json::parse(R"([{"id":1,"body":"'; DROP TABLE notes; --","tag":null},{"id":2,"body":"plain","tag":null}])"));

  // close answers whether it closed something: true now, false for the second try below. In
  // between, a statement on the closed database gets an error and does not reopen it.
  EXPECT_EQ(ok("close", {{"db", "sqlite:app.db"}}), true);
  EXPECT_EQ(error("select", {{"db", "sqlite:app.db"}, {"query", "SELECT 1"}}), "database sqlite:app.db is not loaded");
  EXPECT_EQ(ok("close", {{"db", "sqlite:app.db"}}), false);
}

// Queues 200 inserts and a count without waiting in between. If statements could overtake one
// another, the count would see fewer than 200 rows or the ids would not match.
TEST_F(SqlExtensionTest, StatementsRunInTheOrderGiven) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  std::vector<Pending> inserts;
  for (int i = 0; i < 200; ++i)
    inserts.push_back(start("execute", {{"db", "sqlite:app.db"},
                                        {"query", "INSERT INTO notes (id, body) VALUES ($1, $2)"},
                                        {"values", {i + 1, "n" + std::to_string(i)}}}));
  // Nothing has turned the main context since the first start(), so an answer present already
  // would mean that the handler replied directly.
  EXPECT_FALSE(inserts.front()->has_value()) << "statements run off the main loop and answer through it";
  // Given last, so it has to see every insert before it. Waiting for it first, ahead of the
  // inserts, also checks that the order comes from the queue and not from the waiting.
  const Pending count =
      start("select", {{"db", "sqlite:app.db"}, {"query", "SELECT count(*) AS n, max(id) AS top FROM notes"}});
  const Answer counted = wait(count);
  ASSERT_TRUE(counted.ok) << counted.error;
  EXPECT_EQ(counted.value, json::parse(R"([{"n":200,"top":200}])"));
  // Insert number i used id i + 1, so its answer is [1, i + 1]; an answer delivered to the wrong
  // caller would show here.
  for (size_t i = 0; i < inserts.size(); ++i) EXPECT_EQ(wait(inserts[i]).value, json::array({1, i + 1}));
}

// Two batches replace the whole table while a select is queued between them. The select must see
// the table after the first batch and before the second, never a mixture.
TEST_F(SqlExtensionTest, BatchesRunWholeBetweenOtherStatements) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  auto replace_with = [](const std::string& prefix) {
    // One DELETE followed by 50 INSERTs, 51 statements in all, which is also the number of answers
    // expected from the batch.
    json statements = json::array({{{"query", "DELETE FROM notes"}}});
    for (int i = 0; i < 50; ++i)
      statements.push_back(
          {{"query", "INSERT INTO notes (body) VALUES ($1)"}, {"values", {prefix + std::to_string(i)}}});
    return json{{"db", "sqlite:app.db"}, {"statements", statements}};
  };
  // Given one after another without waiting, as two list loads of the page would.
  const Pending first = start("batch", replace_with("a"));
  // Counts the rows and the different first letters. Half-done work would show as fewer than 50
  // rows, or as 2 letters if rows of both batches were visible.
  const Pending between = start(
      "select",
      {{"db", "sqlite:app.db"}, {"query", "SELECT count(*) AS n, count(DISTINCT substr(body, 1, 1)) AS k FROM notes"}});
  const Pending second = start("batch", replace_with("b"));
  const Answer answered = wait(first);
  ASSERT_TRUE(answered.ok) << answered.error;
  EXPECT_EQ(answered.value.size(), 51u);
  EXPECT_EQ(wait(between).value, json::parse(R"([{"n":50,"k":1}])"));
  ASSERT_TRUE(wait(second).ok);
  // The bodies compare as text, so the highest of b0 to b49 is "b9" and not "b49". A low value
  // starting with "a" would mean that rows of the first batch were left.
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"},
                          {"query", "SELECT count(*) AS n, min(body) AS low, max(body) AS high FROM notes"}}),
            json::parse(R"([{"n":50,"low":"b0","high":"b9"}])"));
}

// The second load is given while the first has not been answered yet. Both must succeed with the
// same URL, although there is only one database to open.
TEST_F(SqlExtensionTest, LoadingAgainAnswersAtOnceAndConcurrentLoadsShareTheOpen) {
  const Pending first = start("load", {{"db", "sqlite:app.db"}});
  const Pending second = start("load", {{"db", "sqlite:app.db"}});
  EXPECT_EQ(wait(first).value, "sqlite:app.db");
  EXPECT_EQ(wait(second).value, "sqlite:app.db");

  const Pending again = start("load", {{"db", "sqlite:app.db"}});
  // Checked before the main context turns again, so the answer must have been given inside
  // start(). This is the difference from the statements, which answer later.
  ASSERT_TRUE(again->has_value()) << "a loaded database answers without a round trip";
  EXPECT_EQ((*again)->value, "sqlite:app.db");
}

// An answer is owed to every load, also when the database is closed before opening has finished.
TEST_F(SqlExtensionTest, CloseDuringLoadAnswersTheWaitingLoad) {
  const Pending load = start("load", {{"db", "sqlite:app.db"}});
  // Without a db argument close covers every database, and one that is still loading counts as
  // something closed, hence true.
  EXPECT_EQ(ok("close", json::object()), true);
  const Answer loaded = wait(load);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.error, "database sqlite:app.db was closed while it was loading");
  // The interrupted load must leave nothing behind that blocks a new one.
  EXPECT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
}

// The record of applied migrations is spoiled by hand, which makes a second check of it visible:
// as long as the extension does not look again, loading works.
TEST_F(SqlExtensionTest, MigrationsRunOnlyOnTheFirstLoadOfTheProcess) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  ASSERT_EQ(
      ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT version FROM _schema_migrations ORDER BY version"}}),
      json::parse(R"([{"version":1},{"version":2}])"));
  // Marks migration 2 as not finished. Element 0 of the answer is the number of rows affected, so
  // the 1 confirms that the row was really there to change.
  ASSERT_EQ(ok("execute", {{"db", "sqlite:app.db"},
                           {"query", "UPDATE _schema_migrations SET success = FALSE WHERE version = 2"}})[0],
            1);
  ASSERT_EQ(ok("close", json::object()), true);

  EXPECT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");  // same process: not checked again
  ASSERT_EQ(ok("close", json::object()), true);

  // The files stay but the new extension remembers no earlier load, so it checks the migrations
  // and meets the spoiled row.
  make_extension();  // next process
  EXPECT_EQ(error("load", {{"db", "sqlite:app.db"}}),
            "migration 2 is partially applied; repair the database and remove its row from _schema_migrations");
  // A load that failed in its migrations must not leave the database open for statements.
  EXPECT_EQ(error("execute", {{"db", "sqlite:app.db"}, {"query", "SELECT 1"}}), "database sqlite:app.db is not loaded");
}

// The first statement of the migration is valid and the second names a missing table. The error
// must carry the version number of the migration along with SQLite's text.
TEST_F(SqlExtensionTest, FailedMigrationFailsTheLoadWithTheRunnerText) {
  make_extension({{"sqlite:app.db", {{1, "broken", "CREATE TABLE a (x); INSERT INTO nowhere VALUES (1);"}}}});
  EXPECT_EQ(error("load", {{"db", "sqlite:app.db"}}), "error while applying migration 1: no such table: nowhere");
  // false: after the failed load there is no open database for close to act on.
  EXPECT_EQ(ok("close", json::object()), false);
}

// Loads one database with migrations and one without; the second also needs a subfolder created.
// Statements are routed by URL, so the count below reads plain.db and not app.db.
TEST_F(SqlExtensionTest, DatabasesWithoutMigrationsOpenAndCloseAllClosesEach) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  ASSERT_EQ(ok("load", {{"db", "sqlite:nested/plain.db"}}), "sqlite:nested/plain.db");
  // A fresh database has no schema entries, so 0 shows that nothing was created on its own
  // account.
  EXPECT_EQ(ok("select", {{"db", "sqlite:nested/plain.db"}, {"query", "SELECT count(*) AS n FROM sqlite_master"}}),
            json::parse(R"([{"n":0}])"));  // no bookkeeping table in a database without migrations
  EXPECT_EQ(ok("close", json::object()), true);
  EXPECT_EQ(error("select", {{"db", "sqlite:app.db"}, {"query", "SELECT 1"}}), "database sqlite:app.db is not loaded");
  // Both databases are asked for after the close, since an implementation that stopped at the
  // first one would pass with a single check.
  EXPECT_EQ(error("select", {{"db", "sqlite:nested/plain.db"}, {"query", "SELECT 1"}}),
            "database sqlite:nested/plain.db is not loaded");
  EXPECT_EQ(ok("close", json::object()), false);
}

// A command with arguments it must reject, and the complete error text it must answer.
struct BadArgsCase {
  std::string label;
  std::string command;
  json args;
  std::string error;
};

std::ostream& operator<<(std::ostream& out, const BadArgsCase& c) { return out << c.label; }

class SqlBadArgsTest : public SqlExtensionTest, public ::testing::WithParamInterface<BadArgsCase> {};

// app.db is loaded beforehand, so an error about arguments cannot be masked by a missing database.
// The final count shows that the table is still there, still empty, and that the connection still
// works.
TEST_P(SqlBadArgsTest, AnswersAClearError) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  const BadArgsCase& c = GetParam();
  EXPECT_EQ(error(c.command, c.args), c.error);
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT count(*) AS n FROM notes"}}),
            json::parse(R"([{"n":0}])"));
}

// Arguments that are null or a list are treated as having no keys, so they give the same error as
// an empty object. The messages tell a missing key from one of the wrong type and name the
// command. In the nested braces the inner pairs become objects: {{{"values", {1}}}} is a list with
// the one entry {"values":[1]}, which lacks its query. An empty batch is also checked against the
// loaded databases and is not waved through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlBadArgsTest,
    ::testing::Values(
        BadArgsCase{"load_no_db", "load", json::object(), "command plugin:sql|load missing required key db"},
        BadArgsCase{"load_null_args", "load", nullptr, "command plugin:sql|load missing required key db"},
        BadArgsCase{"load_list_args", "load", json::array({"sqlite:app.db"}),
                    "command plugin:sql|load missing required key db"},
        BadArgsCase{
            "load_number", "load", {{"db", 5}}, "invalid args `db` for command `plugin:sql|load`: expected a string"},
        BadArgsCase{
            "load_traversal",
            "load",
            {{"db", "sqlite:../../.bashrc"}},
            "database URL sqlite:../../.bashrc must name a file inside the application's configuration directory"},
        BadArgsCase{"load_absolute",
                    "load",
                    {{"db", "sqlite:/tmp/x.db"}},
                    "database URL sqlite:/tmp/x.db must name a file inside the application's configuration directory"},
        BadArgsCase{"load_other_scheme",
                    "load",
                    {{"db", "mysql://localhost/x"}},
                    "unsupported database URL mysql://localhost/x: expected sqlite:<file name>"},
        BadArgsCase{
            "execute_no_db", "execute", {{"query", "SELECT 1"}}, "command plugin:sql|execute missing required key db"},
        BadArgsCase{"execute_no_query",
                    "execute",
                    {{"db", "sqlite:app.db"}},
                    "command plugin:sql|execute missing required key query"},
        BadArgsCase{"select_query_number",
                    "select",
                    {{"db", "sqlite:app.db"}, {"query", 1}},
                    "invalid args `query` for command `plugin:sql|select`: expected a string"},
        BadArgsCase{"select_values_text",
                    "select",
                    {{"db", "sqlite:app.db"}, {"query", "SELECT $1"}, {"values", "x"}},
                    "invalid args `values` for command `plugin:sql|select`: expected a list"},
        BadArgsCase{"select_not_loaded",
                    "select",
                    {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
                    "database sqlite:other.db is not loaded"},
        BadArgsCase{"execute_two_statements",
                    "execute",
                    {{"db", "sqlite:app.db"},
                     {"query", "INSERT INTO notes (body) VALUES ($1); DROP TABLE notes"},
                     {"values", {"a"}}},
                    "only one SQL statement may be run per call; refused the text after it: DROP TABLE notes"},
        BadArgsCase{"execute_sql_error",
                    "execute",
                    {{"db", "sqlite:app.db"}, {"query", "INSERT INTO notes (body) VALUES (NULL)"}},
                    "statement failed: NOT NULL constraint failed: notes.body"},
        BadArgsCase{"batch_no_statements",
                    "batch",
                    {{"db", "sqlite:app.db"}},
                    "command plugin:sql|batch missing required key statements"},
        BadArgsCase{"batch_statements_text",
                    "batch",
                    {{"db", "sqlite:app.db"}, {"statements", "DELETE FROM notes"}},
                    "invalid args `statements` for command `plugin:sql|batch`: expected a list"},
        BadArgsCase{"batch_entry_without_query",
                    "batch",
                    {{"db", "sqlite:app.db"}, {"statements", {{{"values", {1}}}}}},
                    "invalid args `statements` for command `plugin:sql|batch`: expected a list of {query, values}"},
        BadArgsCase{"batch_values_text",
                    "batch",
                    {{"db", "sqlite:app.db"}, {"statements", {{{"query", "DELETE FROM notes"}, {"values", "x"}}}}},
                    "invalid args `values` for command `plugin:sql|batch`: expected a list"},
        BadArgsCase{"batch_not_loaded",
                    "batch",
                    {{"db", "sqlite:other.db"}, {"statements", json::array()}},
                    "database sqlite:other.db is not loaded"},
        BadArgsCase{"close_number",
                    "close",
                    {{"db", 3}},
                    "invalid args `db` for command `plugin:sql|close`: expected a string"}),
    [](const auto& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// What the page's SQL may not do: reach other files or load native code

struct RefusedSqlCase {
  // Used as the name of the test case.
  std::string label;
  std::string command;
  std::string query;                   // "{dir}" stands for a folder outside the configuration folder
  std::optional<std::string> created;  // a file the statement would write, relative to {dir}
};

std::ostream& operator<<(std::ostream& out, const RefusedSqlCase& c) { return out << c.label; }

class SqlRefusedTest : public SqlExtensionTest, public ::testing::WithParamInterface<RefusedSqlCase> {};

// Runs SQL that SQLite itself would understand but the page may not use. All cases share one
// reason text, so only that part of the message is compared.
TEST_P(SqlRefusedTest, IsRefusedWithItsReason) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  const RefusedSqlCase& c = GetParam();
  // A real folder that exists, so a file missing from it afterwards is due to the refusal and not
  // to a path that could not be written.
  sql_test::TempDir outside;
  std::string query = c.query;
  // 5 is the length of "{dir}". Just the first occurrence is replaced, so a query can use the mark
  // once.
  if (auto at = query.find("{dir}"); at != std::string::npos) query.replace(at, 5, outside.path());
  const std::string text = error(c.command, {{"db", "sqlite:app.db"}, {"query", query}});
  EXPECT_NE(text.find("(a statement may not attach or detach databases, VACUUM INTO a file, load extensions, set "
                      "pragmas or create triggers)"),
            std::string::npos)
      << text;
  // An error alone would not be enough: the file must not have been created before the statement
  // was turned down.
  if (c.created) {
    EXPECT_FALSE(std::filesystem::exists(outside.file(*c.created))) << *c.created;
  }
  // The connection stays usable.
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT count(*) AS n FROM notes"}}),
            json::parse(R"([{"n":0}])"));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SqlRefusedTest,
    ::testing::Values(
        RefusedSqlCase{"attach", "execute", "ATTACH DATABASE '{dir}/stolen.db' AS stolen", "stolen.db"},
        RefusedSqlCase{"attach_lower_case", "execute", "attach '{dir}/stolen.db' as s", "stolen.db"},
        RefusedSqlCase{"attach_memory", "execute", "ATTACH ':memory:' AS scratch", std::nullopt},
        RefusedSqlCase{"attach_computed_name", "execute", "ATTACH '{dir}/' || 'stolen.db' AS s", "stolen.db"},
        RefusedSqlCase{"detach", "execute", "DETACH DATABASE temp", std::nullopt},
        RefusedSqlCase{"vacuum_into", "execute", "VACUUM INTO '{dir}/copy.db'", "copy.db"},
        RefusedSqlCase{"vacuum_schema_into", "execute", "VACUUM main INTO '{dir}/copy.db'", "copy.db"},
        RefusedSqlCase{"load_extension", "select", "SELECT load_extension('{dir}/evil.so') AS x", std::nullopt},
        RefusedSqlCase{"load_extension_upper", "select", "SELECT LOAD_EXTENSION('{dir}/evil.so', 'init') AS x",
                       std::nullopt},
        // Settings the program never changes from the page.
        RefusedSqlCase{"writable_schema", "execute", "PRAGMA writable_schema = ON", std::nullopt},
        RefusedSqlCase{"writable_schema_of_main", "execute", "PRAGMA main.writable_schema=1", std::nullopt},
        RefusedSqlCase{"temp_store_directory", "execute", "PRAGMA temp_store_directory = '{dir}'", std::nullopt},
        RefusedSqlCase{"journal_mode_off", "select", "PRAGMA journal_mode = OFF", std::nullopt},
        RefusedSqlCase{"foreign_keys_off", "execute", "PRAGMA foreign_keys = OFF", std::nullopt},
        RefusedSqlCase{"pragma_unknown_to_the_page", "select", "PRAGMA integrity_check", std::nullopt},
        RefusedSqlCase{"pragma_function_of_a_setting", "select", "SELECT * FROM pragma_integrity_check", std::nullopt},
        // A trigger would run the page's SQL inside every later write, the
        // program's own included.
        RefusedSqlCase{"create_trigger", "execute",
                       "CREATE TRIGGER t AFTER INSERT ON notes BEGIN DELETE FROM notes; END", std::nullopt},
        RefusedSqlCase{"create_temp_trigger", "execute",
                       "CREATE TEMP TRIGGER t AFTER INSERT ON notes BEGIN DELETE FROM notes; END", std::nullopt}),
    [](const auto& info) { return info.param.label; });

// Reads the settings after the refused attempts, as an error message does not prove that nothing
// changed. The first two calls ignore the text because error() already checks for the failure.
TEST_F(SqlExtensionTest, RefusedSettingsKeepTheirValues) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  error("execute", {{"db", "sqlite:app.db"}, {"query", "PRAGMA foreign_keys = OFF"}});
  error("select", {{"db", "sqlite:app.db"}, {"query", "PRAGMA journal_mode = DELETE"}});
  // The values are the ones the extension's connection has from loading: foreign keys enforced and
  // write-ahead logging on.
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "PRAGMA foreign_keys"}}),
            json::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "PRAGMA journal_mode"}}),
            json::parse(R"([{"journal_mode":"wal"}])"));
}

TEST_F(SqlExtensionTest, ThePageMayStillReadSettingsAndTheSchema) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  for (const char* query : {"PRAGMA table_info(notes)", "SELECT name FROM pragma_table_info('notes')",
                            "PRAGMA index_list('notes')", "PRAGMA user_version", "PRAGMA main.page_size"}) {
    SCOPED_TRACE(query);
    ok("select", {{"db", "sqlite:app.db"}, {"query", query}});
  }
  // The column tag comes from migration 2, so the answer reflects the schema after all migrations.
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT name FROM pragma_table_info('notes')"}}),
            json::parse(R"([{"name":"id"},{"name":"body"},{"name":"tag"}])"));
}

TEST_F(SqlExtensionTest, TheProgramsOwnMigrationsMayCreateTriggersAndSetPragmas) {
  make_extension({{"sqlite:app.db",
                   {{1, "notes with a log",
                     "PRAGMA user_version = 7;"
                     "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                     "CREATE TABLE note_log (id INTEGER);"
                     "CREATE TRIGGER notes_logged AFTER INSERT ON notes BEGIN INSERT INTO note_log VALUES (new.id); "
                     "END;"}}}});
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  // The page's insert fires the program's trigger, so the limits must not get in the way of a
  // trigger that already exists. Id 4 is then found in note_log.
  ok("execute", {{"db", "sqlite:app.db"}, {"query", "INSERT INTO notes (id, body) VALUES (4, 'x')"}});
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT id FROM note_log"}}),
            json::parse(R"([{"id":4}])"));
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "PRAGMA user_version"}}),
            json::parse(R"([{"user_version":7}])"));
  // The page still may not drop the program's trigger.
  error("execute", {{"db", "sqlite:app.db"}, {"query", "DROP TRIGGER notes_logged"}});
}

// The name after the scheme is SQLite's own name for a database in memory. Migrations are found
// under that URL like under the others.
TEST_F(SqlExtensionTest, MemoryUrlOpensADatabaseInMemoryAndWritesNoFile) {
  make_extension(
      {{"sqlite::memory:", {{1, "create notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"}}}});
  ASSERT_EQ(ok("load", {{"db", "sqlite::memory:"}}), "sqlite::memory:");
  ok("execute", {{"db", "sqlite::memory:"}, {"query", "INSERT INTO notes (body) VALUES ('kept in memory')"}});
  EXPECT_EQ(ok("select", {{"db", "sqlite::memory:"}, {"query", "SELECT body FROM notes"}}),
            json::parse(R"([{"body":"kept in memory"}])"));
  // A second load shares the open database.
  EXPECT_EQ(ok("load", {{"db", "sqlite::memory:"}}), "sqlite::memory:");
  // Each separate opening of such a database would start empty, so the one row shows that the
  // second load did not open a new one.
  EXPECT_EQ(ok("select", {{"db", "sqlite::memory:"}, {"query", "SELECT count(*) AS n FROM notes"}}),
            json::parse(R"([{"n":1}])"));
  EXPECT_EQ(ok("close", {{"db", "sqlite::memory:"}}), true);
  const std::string config = config_.path() + "/config";
  // Either outcome is fine: no configuration folder at all, or one that holds nothing. The walk
  // goes into subfolders so that a stray file is found at any depth.
  if (std::filesystem::exists(config)) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
      files.push_back(entry.path().string());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(files.empty()) << files.front();
  }

  // Closed, it is gone: a new load starts empty.
  make_extension(shell::sql::MigrationSets{});
  ASSERT_EQ(ok("load", {{"db", "sqlite::memory:"}}), "sqlite::memory:");
  // With no migrations given this time, even the table notes must be missing; any entry would have
  // to come from the earlier database.
  EXPECT_EQ(ok("select", {{"db", "sqlite::memory:"}, {"query", "SELECT count(*) AS n FROM sqlite_master"}}),
            json::parse(R"([{"n":0}])"));
}

// SQLite can read a name starting with file: as a URI with a path of its own, which would lead out
// of the configuration folder. Taken as a relative path instead, the same text would create a
// folder called "file:". Neither may happen.
TEST_F(SqlExtensionTest, AFileUriIsRefusedAndMakesNoFolder) {
  sql_test::TempDir outside;
  const std::string url = "sqlite:file:" + outside.file("elsewhere.db");
  EXPECT_NE(error("load", {{"db", url}}).find("is a SQLite file URI"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(outside.file("elsewhere.db")));
  EXPECT_FALSE(std::filesystem::exists(config_.path() + "/config/file:"));
}

// The counterpart of the refused VACUUM INTO and load_extension: VACUUM without a target file and
// SQLite's ordinary functions remain available.
TEST_F(SqlExtensionTest, PlainVacuumAndOrdinaryFunctionsStillRun) {
  ASSERT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  ok("execute", {{"db", "sqlite:app.db"}, {"query", "VACUUM"}});
  EXPECT_EQ(ok("select", {{"db", "sqlite:app.db"}, {"query", "SELECT lower('AB') AS a, length('abc') AS n"}}),
            json::parse(R"([{"a":"ab","n":3}])"));
}

// ---------------------------------------------------------------------------
// Database files: no symbolic links, and a file that is no database is rebuilt

std::string file_text(const std::string& path) {
  // GLib allocates the buffer and the caller frees it. On failure the function returns early, with
  // no buffer to free.
  gchar* raw = nullptr;
  gsize size = 0;
  // A file that cannot be read gives the same empty text as an empty file, so a test that expects
  // "" has to check the file's existence separately.
  if (!g_file_get_contents(path.c_str(), &raw, &size, nullptr)) return {};
  // Built with the size, so NUL bytes in a binary file do not cut the text short.
  std::string text(raw, size);
  g_free(raw);
  return text;
}

// Lists one folder without going into subfolders. The order of a directory iterator is
// unspecified, so the names are sorted to make them comparable with a fixed list.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The link points to an empty file, which SQLite would accept as a new database and write to. So
// the target must still be empty afterwards, and no journal or other companion file may have
// appeared next to it.
TEST_F(SqlExtensionTest, ADatabaseFileThatIsASymbolicLinkIsRefused) {
  sql_test::TempDir outside;
  const std::string target = outside.file("elsewhere.db");
  ASSERT_TRUE(g_file_set_contents(target.c_str(), "", 0, nullptr));
  std::filesystem::create_directories(config_.path() + "/config");
  std::filesystem::create_symlink(target, config_.path() + "/config/app.db");

  const std::string text = error("load", {{"db", "sqlite:app.db"}});
  EXPECT_NE(text.find("symbolic link"), std::string::npos) << text;
  EXPECT_EQ(file_text(target), "");
  EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"elsewhere.db"});
}

// The link is a folder on the way and not the file itself. In the second URL it sits above a
// folder that does not exist yet, and the error must still name the link, sub.
TEST_F(SqlExtensionTest, AFolderThatIsASymbolicLinkIsRefused) {
  sql_test::TempDir outside;
  std::filesystem::create_directories(config_.path() + "/config");
  std::filesystem::create_directory_symlink(outside.path(), config_.path() + "/config/sub");

  for (const char* url : {"sqlite:sub/x.db", "sqlite:sub/deeper/x.db"}) {
    const std::string text = error("load", {{"db", url}});
    // The message has the resolved path, so the expected text is resolved as well; the temporary
    // folder could itself be reached through a link.
    EXPECT_EQ(text, "the database folder " + std::filesystem::canonical(config_.path()).string() +
                        "/config/sub is a symbolic link")
        << url;
  }
  // Also rules out that "deeper" was created through the link before the refusal.
  EXPECT_TRUE(names_in(outside.path()).empty());
}

TEST_F(SqlExtensionTest, AConfigurationFolderReachedThroughALinkStillWorks) {
  // Many users keep ~/.config as a link into a folder of their own.
  std::filesystem::create_directories(config_.path() + "/real");
  // The link lies above the base folder, so it is the user's own arrangement and not something a
  // database URL brought in. Only links below the base are refused.
  std::filesystem::create_directory_symlink(config_.path() + "/real", config_.path() + "/linked");
  // Replaces the base folder from SetUp before anything is loaded. The folder app does not exist
  // yet and has to be created through the link.
  extension_->set_base_dir(config_.path() + "/linked/app");
  EXPECT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
  EXPECT_TRUE(std::filesystem::exists(config_.path() + "/real/app/app.db"));
}

// One folder below the base is off limits, although a URL leading there does not leave the base
// and would pass the ordinary path check.
TEST_F(SqlExtensionTest, TheShellsOwnFolderIsRefusedWhereTheConfigurationFolderTakesItIn) {
  // The user's data and configuration homes are one folder: the shell's
  // files lie below the databases' folder.
  const std::string base = config_.path() + "/shared/app";
  const std::string store = base + "/shell/chosen-files.json";
  std::filesystem::create_directories(base + "/shell");
  ASSERT_TRUE(g_file_set_contents(store.c_str(), "{}", 2, nullptr));
  extension_->set_base_dir(base);
  extension_->set_refused_dir(base + "/shell");
  // An existing file, a new one, and a detour through "./" that spells the same folder
  // differently.
  for (const char* url : {"sqlite:shell/chosen-files.json", "sqlite:shell/new.db", "sqlite:./shell/x.db"}) {
    const std::string text = error("load", {{"db", url}});
    EXPECT_NE(text.find("lies in the shell's own folder"), std::string::npos) << url << ": " << text;
  }
  EXPECT_EQ(file_text(store), "{}");
  // new.db and x.db must not have been created, and the file already there was neither renamed nor
  // given a companion.
  EXPECT_EQ(names_in(base + "/shell"), std::vector<std::string>{"chosen-files.json"});
  // The refusal is confined to that one folder; a database directly in the base still opens.
  EXPECT_EQ(ok("load", {{"db", "sqlite:app.db"}}), "sqlite:app.db");
}

// Damage to the file must not lock the user out: the load succeeds with a new database, and the
// old content is kept for a possible rescue.
TEST_F(SqlExtensionTest, AFileThatIsNoDatabaseIsMovedAsideAndRebuilt) {
  const std::string dir = config_.path() + "/config";
  std::filesystem::create_directories(dir);
  std::string garbage(8192, '\0');
  // A fixed pattern, the same on each run. Its first byte is 13, while a SQLite file begins with
  // the letter S (83), so it cannot be taken for a database.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
  ASSERT_TRUE(g_file_set_contents((dir + "/app.db").c_str(), garbage.data(), garbage.size(), nullptr));

  ::testing::internal::CaptureStderr();
  const Answer loaded = call("load", {{"db", "sqlite:app.db"}});
  // Ends the capture before the first ASSERT, which may leave the test. gtest allows one capture
  // of stderr at a time, so one left open would break the next.
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded.ok) << loaded.error;

  // Migrated afresh and usable.
  EXPECT_EQ(ok("execute", {{"db", "sqlite:app.db"}, {"query", "INSERT INTO notes (body) VALUES ('x')"}}),
            json::array({1, 1}));
  // The old file is kept beside it, byte for byte.
  std::vector<std::string> aside;
  // The part after the dash is not fixed, so the name is searched by its prefix. The folder also
  // holds the new app.db and perhaps SQLite's companion files.
  for (const auto& name : names_in(dir))
    if (name.rfind("app.db.corrupt-", 0) == 0) aside.push_back(name);
  ASSERT_EQ(aside.size(), 1u) << ::testing::PrintToString(names_in(dir));
  EXPECT_EQ(file_text(dir + "/" + aside[0]), garbage);
  // The log must say where the old file went, with the resolved folder and the exact name found
  // above.
  EXPECT_NE(log.find("is not a database; moved it to " + std::filesystem::canonical(dir).string() + "/" + aside[0]),
            std::string::npos)
      << log;
}

// Failing to open is not the same as being no database. Here the name belongs to a folder, and the
// load must report the error without moving it aside or putting a new database in its place.
TEST_F(SqlExtensionTest, AFileThatCannotBeOpenedIsLeftAlone) {
  const std::string dir = config_.path() + "/config";
  std::filesystem::create_directories(dir + "/app.db");  // a folder where the file should be
  const std::string text = error("load", {{"db", "sqlite:app.db"}});
  EXPECT_NE(text.find("could not open the database"), std::string::npos) << text;
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"app.db"});
}

}  // namespace
