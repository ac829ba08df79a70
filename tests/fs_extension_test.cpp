// The page's file access, on real files in a temporary tree.
#include "shell/extensions/fs/fs_extension.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/extensions/fs/file_handle.h"
#include "shell/gobject_ptr.h"
#include "tests/extension_call.h"

namespace {

using shell::Answer;
using shell::json;
using shell::ScopeSet;
namespace stdfs = std::filesystem;

// The scope is built from this path while links are judged by where they lead. If the temporary
// directory itself lay behind a symbolic link, the unresolved name might not match the resolved
// one, so it is resolved first.
std::string canonical_temp_dir() {
  const std::string made = shell::take_string(g_dir_make_tmp("halvoren-fs-XXXXXX", nullptr));
  return stdfs::canonical(made).string();
}

void put(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// A file that cannot be opened gives an empty string, so tests compare with text that is not
// empty.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again and the loop ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Everything under a directory: kinds, link targets and file contents,
// without following links.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  // By default this iterator does not descend into linked directories, so each file is listed
  // once, under its real place.
  for (const auto& item : stdfs::recursive_directory_iterator(root)) {
    // Names are relative to the root and keep their leading slash, as in "/inside/file.txt".
    const std::string name = item.path().string().substr(root.size());
    // Must be asked first: is_directory follows links, so "link-out-dir" would otherwise be
    // recorded as a plain directory and a changed target would go unnoticed.
    if (item.is_symlink())
      seen[name] = "link -> " + stdfs::read_symlink(item.path()).string();
    else if (item.is_directory())
      seen[name] = "dir";
    else
      seen[name] = "file: " + contents(item.path().string());
  }
  return seen;
}

// A tree with a scoped directory ("inside"), a sibling that shares its name
// as a prefix ("inside-evil") and a directory outside the scope, plus
// symbolic links from inside to outside.
class FsTest : public testing::Test {
 protected:
  // Builds the tree afresh for each test, then registers the commands. The contents differ from
  // file to file, so a test can tell which file was read or written.
  void SetUp() override {
    stdfs::create_directories(root_ + "/inside/dir");
    stdfs::create_directories(root_ + "/inside-evil");
    stdfs::create_directories(root_ + "/outside");
    put(root_ + "/inside/file.txt", "inside");
    put(root_ + "/inside/dir/a.txt", "a");
    put(root_ + "/inside-evil/x.txt", "evil");
    put(root_ + "/outside/secret.txt", "secret");
    stdfs::create_symlink(root_ + "/outside/secret.txt", root_ + "/inside/link-out-file");
    stdfs::create_symlink(root_ + "/outside", root_ + "/inside/link-out-dir");
    stdfs::create_symlink(root_ + "/inside/file.txt", root_ + "/inside/link-in");
    // Its target is never created, so creating a file through this link would put that file
    // outside the scope.
    stdfs::create_symlink(root_ + "/outside/not-there.txt", root_ + "/inside/dangling-out");

    shell::AppPaths paths;
    // The cache directory is the scoped directory itself, so paths given with the AppCache base
    // directory and the $APPCACHE scope variable land in "inside".
    paths.cache_dir = root_ + "/inside";
    paths.config_dir = root_ + "/config";
    extension_.set_paths(paths);
    extension_.register_commands(registry_);
  }

  void TearDown() override {
    // Cleanup goes through the error code overload, so a directory that cannot be removed does not
    // throw out of TearDown.
    std::error_code ignored;
    stdfs::remove_all(root_, ignored);
  }

  // One allowed pattern and no denied ones. The slash before "**" matters: it keeps "inside-evil"
  // from matching as a longer spelling of "inside".
  ScopeSet inside_scope() const { return ScopeSet{{json{{"path", root_ + "/inside/**"}}}, {}}; }

  Answer call(const std::string& command, const json& args, const std::string& body = {},
              const std::string& label = "main") {
    // A short name such as "read_file" gets the prefix of the file commands. A name that already
    // has a colon, such as "plugin:resources|close", is sent as it is.
    const std::string key = command.find(':') == std::string::npos ? "plugin:fs|" + command : command;
    return halvoren::testing::call_command(registry_, key, args,
                                           halvoren::testing::page_context(label, inside_scope(), body));
  }

  // The rid of a handle that must open.
  uint64_t open(const std::string& path, json options, const std::string& label = "main") {
    // A failure is recorded but does not stop the test, because this helper returns a value; the
    // caller then goes on with rid 0.
    const Answer answer = call("open", {{"path", path}, {"options", std::move(options)}}, {}, label);
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.ok ? answer.value.get<uint64_t>() : 0;
  }

  std::string in(const std::string& name) const { return root_ + "/inside/" + name; }

  // Streams a file's lines to the end; the size of each batch as it came.
  std::vector<std::string> read_lines(const std::string& path, std::vector<size_t>* batch_sizes = nullptr) {
    const Answer opened = call("read_text_file_lines", {{"path", path}});
    EXPECT_TRUE(opened.ok) << opened.error;
    std::vector<std::string> lines;
    // The guard limits the number of calls, so a reader that never reports "done" cannot keep the
    // test running forever.
    for (int guard = 0; guard < 1000 && opened.ok; ++guard) {
      const Answer next = call("read_text_file_lines_next", {{"rid", opened.value}});
      if (!next.ok) {
        ADD_FAILURE() << next.error;
        break;
      }
      for (const auto& line : next.value["lines"]) lines.push_back(line.get<std::string>());
      if (batch_sizes) batch_sizes->push_back(next.value["lines"].size());
      // The last batch can carry lines as well as the "done" mark, so the lines are collected
      // before this check. Asking once more must fail, since the reader is released when it
      // finishes.
      if (next.value["done"] == true) {
        EXPECT_FALSE(call("read_text_file_lines_next", {{"rid", opened.value}}).ok) << "a finished reader is forgotten";
        break;
      }
    }
    return lines;
  }

  // Declared first, so it is in place before the commands are registered and is destroyed after
  // the extension and the registry.
  halvoren::testing::OwnMainContext main_context_;
  const std::string root_ = canonical_temp_dir();
  shell::fs::FsExtension extension_;
  shell::CommandRegistry registry_;
};

// ---- scope checks -------------------------------------------------------

struct ScopeCase {
  const char* name;
  const char* command;
  const char* args;  // JSON; $R is the temporary root
  bool allowed;
  // Stays empty for allowed rows, which are not compared with it.
  const char* error = "";  // part of the refusal
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

// Joins the file tree with the table parameter, so each row runs on a fresh tree.
class FsScope : public FsTest, public testing::WithParamInterface<ScopeCase> {};

TEST_P(FsScope, IsDecidedBeforeAnythingIsTouched) {
  const ScopeCase& c = GetParam();
  // Taken over the whole root, so a change in "outside" or "inside-evil" is seen as well as one
  // inside the scope.
  const auto before = snapshot(root_);
  // The body is sent with every command, so a write that went ahead in spite of the scope would
  // leave this text in the second snapshot.
  const Answer answer = call(c.command, json::parse(replaced(c.args, "$R", root_)), "pwned");
  // For allowed rows only the success is checked here; what the commands do is covered by the
  // tests below.
  if (c.allowed) {
    EXPECT_TRUE(answer.ok) << answer.error;
    return;
  }
  ASSERT_FALSE(answer.ok);
  // A part of the text is enough, because the refusal also contains the path, which changes with
  // each temporary root.
  EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
  EXPECT_EQ(snapshot(root_), before) << "a refused call changed the tree";
}

// The refusal for a path that resolves but is not covered by the scope. Paths with "..", broken
// links and paths that cannot be placed have texts of their own, so a row also shows which check
// refused it.
constexpr const char* kRefused = "path not allowed on the configured scope: ";

INSTANTIATE_TEST_SUITE_P(
    Table, FsScope,
    testing::Values(
        ScopeCase{"read_inside", "read_file", R"({"path": "$R/inside/file.txt"})", true},
        ScopeCase{"read_link_within_scope", "read_file", R"({"path": "$R/inside/link-in"})", true},
        ScopeCase{"mkdir_inside", "mkdir", R"({"path": "$R/inside/new/deeper", "options": {"recursive": true}})", true},
        ScopeCase{"base_dir_inside", "write_file", R"({"path": "sub.txt", "options": {"baseDir": "AppCache"}})", true},
        // ".." is refused as such, whatever it would lead to.
        ScopeCase{"dotdot_read", "read_file", R"({"path": "$R/inside/../outside/secret.txt"})", false, "\"..\""},
        ScopeCase{"dotdot_write", "write_file", R"({"path": "$R/inside/../outside/new.txt"})", false, "\"..\""},
        ScopeCase{"dotdot_base_dir", "read_file",
                  R"({"path": "../outside/secret.txt", "options": {"baseDir": "AppCache"}})", false, "\"..\""},
        // Symbolic links are judged by where they lead.
        ScopeCase{"link_out_read", "read_file", R"({"path": "$R/inside/link-out-file"})", false, kRefused},
        ScopeCase{"link_out_write", "write_file", R"({"path": "$R/inside/link-out-file"})", false, kRefused},
        ScopeCase{"link_out_open", "open", R"({"path": "$R/inside/link-out-file", "options": {"write": true}})", false,
                  kRefused},
        ScopeCase{"link_out_lines", "read_text_file_lines", R"({"path": "$R/inside/link-out-file"})", false, kRefused},
        ScopeCase{"link_out_exists", "exists", R"({"path": "$R/inside/link-out-file"})", false, kRefused},
        ScopeCase{"link_out_stat", "stat", R"({"path": "$R/inside/link-out-file"})", false, kRefused},
        ScopeCase{"link_out_dir_new_file", "write_file", R"({"path": "$R/inside/link-out-dir/new.txt"})", false,
                  kRefused},
        ScopeCase{"link_out_dir_mkdir", "mkdir",
                  R"({"path": "$R/inside/link-out-dir/a/b", "options": {"recursive": true}})", false, kRefused},
        ScopeCase{"link_out_dir_list", "read_dir", R"({"path": "$R/inside/link-out-dir"})", false, kRefused},
        ScopeCase{"link_out_remove", "remove", R"({"path": "$R/inside/link-out-dir", "options": {"recursive": true}})",
                  false, kRefused},
        // A dangling link could lead anywhere once created: never written through.
        ScopeCase{"dangling_write", "write_file", R"({"path": "$R/inside/dangling-out"})", false,
                  "broken symbolic link"},
        ScopeCase{"dangling_open_create", "open",
                  R"({"path": "$R/inside/dangling-out", "options": {"write": true, "create": true}})", false,
                  "broken symbolic link"},
        ScopeCase{"dangling_mkdir_below", "mkdir",
                  R"({"path": "$R/inside/dangling-out/sub", "options": {"recursive": true}})", false,
                  "broken symbolic link"},
        // A sibling directory that shares the prefix is outside.
        ScopeCase{"sibling_write", "write_file", R"({"path": "$R/inside-evil/new.txt"})", false, kRefused},
        ScopeCase{"sibling_remove", "remove", R"({"path": "$R/inside-evil/x.txt"})", false, kRefused},
        ScopeCase{"sibling_mkdir", "mkdir", R"({"path": "$R/inside-evil/a", "options": {"recursive": true}})", false,
                  kRefused},
        ScopeCase{"outside_remove", "remove", R"({"path": "$R/outside", "options": {"recursive": true}})", false,
                  kRefused},
        ScopeCase{"parent_list", "read_dir", R"({"path": "$R"})", false, kRefused},
        // Paths the extension cannot place.
        ScopeCase{"relative", "read_file", R"({"path": "inside/file.txt"})", false, "path must be absolute"},
        ScopeCase{"absolute_with_base_dir", "read_file",
                  R"({"path": "$R/outside/secret.txt", "options": {"baseDir": "AppCache"}})", false,
                  "must be relative"},
        ScopeCase{"unknown_base_dir", "read_file", R"({"path": "a.txt", "options": {"baseDir": "Nowhere"}})", false,
                  "unknown or unavailable directory: Nowhere"}),
    [](const testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

TEST_F(FsTest, ScopeVariablesAndDenyEntriesAreHonoured) {
  // Goes past call(), which always sends the scope of "inside". It uses "exists" because that
  // answers for an allowed path without changing the tree.
  const auto with_scope = [&](ScopeSet scope, const std::string& path) {
    return halvoren::testing::call_command(registry_, "plugin:fs|exists", {{"path", path}},
                                           halvoren::testing::page_context("main", std::move(scope)));
  };
  const ScopeSet cache{{json{{"path", "$APPCACHE/**"}}}, {}};
  EXPECT_TRUE(with_scope(cache, in("file.txt")).ok);
  EXPECT_FALSE(with_scope(cache, root_ + "/outside/secret.txt").ok);
  // A denied pattern wins over an allowed one: "**" covers "dir/a.txt", but the second list takes
  // it out again.
  const ScopeSet everything_but_dir{{json{{"path", "**"}}}, {json{{"path", root_ + "/inside/dir/**"}}}};
  EXPECT_TRUE(with_scope(everything_but_dir, in("file.txt")).ok);
  EXPECT_FALSE(with_scope(everything_but_dir, in("dir/a.txt")).ok);
  EXPECT_FALSE(with_scope(ScopeSet{}, in("file.txt")).ok) << "an empty scope admits nothing";
}

// ---- whole files --------------------------------------------------------

TEST_F(FsTest, BinaryBytesRoundTripUnchanged) {
  // The length is given because the literal contains NUL bytes; 15 takes in its closing NUL too.
  std::string bytes("\0\x01\xff\xfe text \0\r\n\x80", 15);
  // Since 7 is odd, the products run through all 256 byte values before they repeat. With 70000
  // bytes added, the file is also larger than 64 KiB, so reading or writing one block of that size
  // would not be enough.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(call("write_file", {{"path", in("blob.bin")}}, bytes).ok);
  const Answer read = call("read_file", {{"path", in("blob.bin")}});
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_TRUE(read.bytes.has_value()) << "file contents are answered as raw bytes";
  EXPECT_EQ(*read.bytes, bytes);
}

TEST_F(FsTest, WriteFileReplacesAppendsOrRefusesAnExistingFile) {
  // The new text is shorter than the old one, so a write that did not cut the file first would
  // leave "newide".
  ASSERT_TRUE(call("write_file", {{"path", in("file.txt")}}, "new").ok);
  EXPECT_EQ(contents(in("file.txt")), "new");
  ASSERT_TRUE(call("write_file", {{"path", in("file.txt")}, {"options", {{"append", true}}}}, "+more").ok);
  EXPECT_EQ(contents(in("file.txt")), "new+more");
  // createNew insists on making the file, so an existing one is an error and keeps its contents.
  // The next call is the reverse: with create set to false, a missing file is an error and must
  // not appear.
  const Answer exclusive = call("write_file", {{"path", in("file.txt")}, {"options", {{"createNew", true}}}}, "x");
  EXPECT_FALSE(exclusive.ok);
  EXPECT_NE(exclusive.error.find("File exists"), std::string::npos) << exclusive.error;
  const Answer no_create = call("write_file", {{"path", in("absent.txt")}, {"options", {{"create", false}}}}, "x");
  EXPECT_FALSE(no_create.ok);
  EXPECT_FALSE(stdfs::exists(in("absent.txt")));
}

TEST_F(FsTest, WriteFileThroughALinkInsideTheScopeWritesItsTarget) {
  ASSERT_TRUE(call("write_file", {{"path", in("link-in")}}, "via link").ok);
  EXPECT_EQ(contents(in("file.txt")), "via link");
  // The link must survive. Replacing the file by renaming a new one over the path would turn the
  // link into a plain file and leave its target unchanged.
  EXPECT_TRUE(stdfs::is_symlink(in("link-in")));
}

TEST_F(FsTest, ReadTextFileAnswersTextWithInvalidBytesReplacedAndNulKept) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes that a plain literal would end at. A byte that is not valid
  // UTF-8 becomes U+FFFD, three bytes long, while the valid two-byte letter next to it and the
  // NULs stay as they are.
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"caf\xc3\xa9 \xff end"s, "caf\xc3\xa9 \xef\xbf\xbd end"s},
      {"a\0b\0"s, "a\0b\0"s},
      {"\0\xff\0caf\xc3\xa9"s, "\0\xef\xbf\xbd\0caf\xc3\xa9"s},
      {""s, ""s},
  };
  for (const auto& c : cases) {
    put(in("text.txt"), c.bytes);
    const Answer text = call("read_text_file", {{"path", in("text.txt")}});
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(text.value, c.text) << testing::PrintToString(c.bytes);
  }
}

TEST_F(FsTest, ModeAppliesToCreatedFiles) {
  // 0600 has no bits for group or others, so a usual umask does not alter it, and it differs from
  // the common default of 0644.
  ASSERT_TRUE(call("write_file", {{"path", in("private.txt")}, {"options", {{"mode", 0600}}}}, "x").ok);
  struct stat info {};
  ASSERT_EQ(::stat(in("private.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

struct ErrorCase {
  const char* name;
  const char* command;
  const char* args;  // JSON; $R is the temporary root
  // The whole text, with $R put in as for the arguments.
  const char* error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FsErrors : public FsTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(FsErrors, AreClearTexts) {
  const ErrorCase& c = GetParam();
  const Answer answer = call(c.command, json::parse(replaced(c.args, "$R", root_)));
  ASSERT_FALSE(answer.ok);
  // Unlike the scope table this compares the full text, so the page sees the path it asked for and
  // the system's reason, with nothing added.
  EXPECT_EQ(answer.error, replaced(c.error, "$R", root_));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FsErrors,
    testing::Values(
        ErrorCase{"read_missing", "read_file", R"({"path": "$R/inside/missing.txt"})",
                  "cannot read $R/inside/missing.txt: No such file or directory"},
        ErrorCase{"text_missing", "read_text_file", R"({"path": "$R/inside/missing.txt"})",
                  "cannot read $R/inside/missing.txt: No such file or directory"},
        ErrorCase{"read_directory", "read_file", R"({"path": "$R/inside/dir"})",
                  "cannot read $R/inside/dir: it is a directory"},
        ErrorCase{"write_into_missing_dir", "write_file", R"({"path": "$R/inside/nodir/a.txt"})",
                  "cannot write $R/inside/nodir/a.txt: No such file or directory"},
        ErrorCase{"stat_missing", "stat", R"({"path": "$R/inside/missing.txt"})",
                  "cannot stat $R/inside/missing.txt: No such file or directory"},
        ErrorCase{"list_missing", "read_dir", R"({"path": "$R/inside/missing"})",
                  "cannot read directory $R/inside/missing: No such file or directory"},
        ErrorCase{"remove_missing", "remove", R"({"path": "$R/inside/missing.txt"})",
                  "cannot remove $R/inside/missing.txt: No such file or directory"},
        ErrorCase{"mkdir_existing", "mkdir", R"({"path": "$R/inside/dir"})",
                  "cannot create directory $R/inside/dir: File exists"},
        ErrorCase{"mkdir_without_parent", "mkdir", R"({"path": "$R/inside/no/such"})",
                  "cannot create directory $R/inside/no/such: No such file or directory"},
        ErrorCase{"open_missing", "open", R"({"path": "$R/inside/missing.txt"})",
                  "cannot open $R/inside/missing.txt: No such file or directory"},
        ErrorCase{"file_as_directory", "write_file", R"({"path": "$R/inside/file.txt/x"})",
                  "cannot resolve $R/inside/file.txt/x: Not a directory"},
        ErrorCase{"missing_path", "read_file", R"({})", "command plugin:fs|read_file missing required key path"},
        ErrorCase{"path_not_text", "exists", R"({"path": 5})",
                  "invalid args `path` for command `plugin:fs|exists`: expected a string"},
        ErrorCase{"options_not_object", "mkdir", R"({"path": "$R/inside/x", "options": true})",
                  "invalid args `options` for command `plugin:fs|mkdir`: expected an object"},
        ErrorCase{"bad_mode", "mkdir", R"({"path": "$R/inside/x", "options": {"mode": 70000}})",
                  "invalid args `mode` for command `plugin:fs|mkdir`: expected a whole number from 0 to 0o7777"},
        ErrorCase{"nul_in_path", "read_file", R"({"path": "$R/inside/file.txt\u0000.png"})",
                  "path must not contain NUL characters"},
        ErrorCase{"create_without_write", "open", R"({"path": "$R/inside/n.txt", "options": {"create": true}})",
                  "invalid args `options` for command `plugin:fs|open`: create, createNew and truncate need write "
                  "or append"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// ---- directories --------------------------------------------------------

TEST_F(FsTest, ExistsFollowsLinks) {
  EXPECT_EQ(call("exists", {{"path", in("file.txt")}}).value, true);
  EXPECT_EQ(call("exists", {{"path", in("dir")}}).value, true);
  EXPECT_EQ(call("exists", {{"path", in("link-in")}}).value, true);
  EXPECT_EQ(call("exists", {{"path", in("missing.txt")}}).value, false);
  // A missing parent directory also means "no" and is not reported as an error.
  EXPECT_EQ(call("exists", {{"path", in("nodir/missing.txt")}}).value, false);
  // The link itself is there, but its target is not, and the target is what counts.
  EXPECT_EQ(call("exists", {{"path", in("dangling-out")}}).value, false);
}

TEST_F(FsTest, MkdirRecursiveCreatesParentsAndAcceptsAnExistingDirectory) {
  ASSERT_TRUE(call("mkdir", {{"path", in("halvoren-open/42")}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_TRUE(stdfs::is_directory(in("halvoren-open/42")));
  // Repeating the call succeeds only because it is recursive; without that option an existing
  // directory is an error, as the table above shows.
  EXPECT_TRUE(call("mkdir", {{"path", in("halvoren-open/42")}, {"options", {{"recursive", true}}}}).ok);
  // The recursive form forgives an existing directory, not a file in its place, and the file must
  // keep its contents.
  const Answer over_file = call("mkdir", {{"path", in("file.txt")}, {"options", {{"recursive", true}}}});
  EXPECT_FALSE(over_file.ok);
  EXPECT_EQ(contents(in("file.txt")), "inside");
}

TEST_F(FsTest, ReadDirListsEntriesSortedWithTheirKinds) {
  // The entries are not created in alphabetical order, so the expected order comes from the
  // command and not from the way the tree was built.
  stdfs::create_directories(in("list/sub"));
  put(in("list/b.txt"), "b");
  stdfs::create_symlink(in("list/sub"), in("list/link-dir"));
  stdfs::create_symlink(in("list/b.txt"), in("list/a-link"));
  stdfs::create_symlink(in("list/gone"), in("list/dangling"));
  const Answer listed = call("read_dir", {{"path", in("list")}});
  ASSERT_TRUE(listed.ok) << listed.error;
  // isDirectory and isFile describe what a link leads to, while isSymlink describes the entry
  // itself. So "link-dir" is both a directory and a link, and "dangling" is a link and nothing
  // else.
  const json expected = json::parse(R"([
    {"name": "a-link", "isDirectory": false, "isFile": true, "isSymlink": true},
    {"name": "b.txt", "isDirectory": false, "isFile": true, "isSymlink": false},
    {"name": "dangling", "isDirectory": false, "isFile": false, "isSymlink": true},
    {"name": "link-dir", "isDirectory": true, "isFile": false, "isSymlink": true},
    {"name": "sub", "isDirectory": true, "isFile": false, "isSymlink": false}
  ])");
  EXPECT_EQ(listed.value, expected);
}

TEST_F(FsTest, StatDescribesFilesDirectoriesAndLinks) {
  put(in("ten.bin"), "0123456789");
  ::chmod(in("ten.bin").c_str(), 0444);
  // Taken right after the file is written, as the value to compare mtime with.
  const auto now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const Answer file = call("stat", {{"path", in("ten.bin")}});
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_EQ(file.value["isFile"], true);
  EXPECT_EQ(file.value["isDirectory"], false);
  EXPECT_EQ(file.value["isSymlink"], false);
  EXPECT_EQ(file.value["size"], 10);
  EXPECT_EQ(file.value["readonly"], true);
  // The mask keeps the permission bits and drops the file type, which a system mode carries in its
  // higher bits.
  EXPECT_EQ(file.value["mode"].get<unsigned>() & 07777, 0444u);
  // A minute of tolerance allows for slow machines and coarse clocks, yet a time in seconds would
  // be off by a factor of a thousand and fail.
  EXPECT_NEAR(file.value["mtime"].get<double>(), static_cast<double>(now_ms), 60000.0) << "milliseconds";
  EXPECT_TRUE(file.value["atime"].is_number());
  // Not every file system records when a file was created, so null is an accepted answer.
  EXPECT_TRUE(file.value["birthtime"].is_number() || file.value["birthtime"].is_null());

  const Answer dir = call("stat", {{"path", in("dir")}});
  EXPECT_EQ(dir.value["isDirectory"], true);
  EXPECT_EQ(dir.value["readonly"], false);

  const Answer link = call("stat", {{"path", in("link-in")}});
  EXPECT_EQ(link.value["isSymlink"], true);
  EXPECT_EQ(link.value["isFile"], true);
  // "inside" has 6 bytes; the link's own size would be the length of its target path.
  EXPECT_EQ(link.value["size"], 6) << "the size of what the link leads to";
}

TEST_F(FsTest, RemoveTakesFilesEmptyDirectoriesAndWholeTreesOnlyWhenAsked) {
  ASSERT_TRUE(call("remove", {{"path", in("file.txt")}}).ok);
  EXPECT_FALSE(stdfs::exists(in("file.txt")));

  // Without the recursive option a directory that still has entries is refused as a whole, so
  // "a.txt" must still be there afterwards.
  const Answer not_empty = call("remove", {{"path", in("dir")}});
  EXPECT_FALSE(not_empty.ok);
  EXPECT_NE(not_empty.error.find("Directory not empty"), std::string::npos) << not_empty.error;
  EXPECT_TRUE(stdfs::exists(in("dir/a.txt")));

  ASSERT_TRUE(call("remove", {{"path", in("dir")}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_FALSE(stdfs::exists(in("dir")));
}

TEST_F(FsTest, RemoveTakesALinkNeverWhatItPointsTo) {
  // A tree whose links lead elsewhere inside the scope: removing the tree
  // removes the links only.
  stdfs::create_directories(in("tree/sub"));
  stdfs::create_directories(in("kept"));
  put(in("kept/k.txt"), "kept");
  // One link leads to a directory and sits a level down, the other leads to a file. Following the
  // first during a recursive removal would empty "kept", which the check of "k.txt" would show.
  stdfs::create_symlink(in("kept"), in("tree/sub/to-kept"));
  stdfs::create_symlink(in("kept/k.txt"), in("tree/to-file"));
  ASSERT_TRUE(call("remove", {{"path", in("tree")}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_FALSE(stdfs::exists(in("tree")));
  EXPECT_EQ(contents(in("kept/k.txt")), "kept");

  // The same holds for a link named directly: it goes, and "file.txt" keeps its contents.
  ASSERT_TRUE(call("remove", {{"path", in("link-in")}}).ok);
  EXPECT_FALSE(stdfs::is_symlink(in("link-in")));
  EXPECT_EQ(contents(in("file.txt")), "inside");

  // Removing this link is allowed although writing through it is refused, because taking it away
  // creates nothing at its target.
  ASSERT_TRUE(call("remove", {{"path", in("dangling-out")}}).ok) << "a broken link inside the scope may go";
  EXPECT_FALSE(stdfs::is_symlink(in("dangling-out")));
}

// ---- handles ------------------------------------------------------------

TEST_F(FsTest, HandleWritesSeeksAndReads) {
  const uint64_t rid = open(in("handle.bin"), {{"read", true}, {"write", true}, {"create", true}});
  // 5 letters, a NUL and 5 letters make 11 bytes. The answer is the number of bytes written, so a
  // write that stopped at the NUL would report 5.
  const Answer written = call("write", {{"rid", rid}}, std::string("hello\0world", 11));
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.value, 11);

  // Reading and writing share one position, which stands at 11 after the write. Offset 6 is the
  // first byte after the NUL.
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", 6}, {"whence", "start"}}).value, 6);
  const Answer world = call("read", {{"rid", rid}, {"len", 100}});
  ASSERT_TRUE(world.bytes.has_value()) << world.error;
  EXPECT_EQ(*world.bytes, "world") << "a read stops at the end of the file";
  // An empty answer that is still a success is how a reader learns that the file has ended.
  const Answer end = call("read", {{"rid", rid}, {"len", 100}});
  ASSERT_TRUE(end.bytes.has_value()) << end.error;
  EXPECT_TRUE(end.bytes->empty()) << "no bytes at the end of the file";

  // Counted from the end, 11 - 6 = 5, the position of the NUL. One step from there gives 6, and a
  // read of 3 bytes returns "wor". The answer to a seek is the new position from the start.
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", -6}, {"whence", "end"}}).value, 5);
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", 1}, {"whence", "current"}}).value, 6);
  EXPECT_EQ(*call("read", {{"rid", rid}, {"len", 3}}).bytes, "wor");

  // Handles are closed through the general resource command, yet the file commands must stop
  // knowing the rid at once.
  ASSERT_TRUE(call("plugin:resources|close", {{"rid", rid}}).ok);
  const Answer closed = call("read", {{"rid", rid}, {"len", 1}});
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.error, "unknown file handle " + std::to_string(rid));
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", rid}}).ok) << "closing twice is no error";
  EXPECT_EQ(contents(in("handle.bin")), std::string("hello\0world", 11));
}

TEST_F(FsTest, HandlesOpenForReadingByDefaultAndAppendWhenAsked) {
  // No options at all: the handle can read but not write. The refused write below carries the
  // system's own error for a descriptor that was not opened for writing.
  const uint64_t reader = open(in("file.txt"), json::object());
  EXPECT_EQ(*call("read", {{"rid", reader}, {"len", 3}}).bytes, "ins");
  const Answer refused = call("write", {{"rid", reader}}, "x");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("Bad file descriptor"), std::string::npos) << refused.error;

  // The new handle writes at the end without a seek first; starting at position 0 it would have
  // given "!nside".
  const uint64_t appender = open(in("file.txt"), {{"append", true}});
  ASSERT_TRUE(call("write", {{"rid", appender}}, "!").ok);
  EXPECT_EQ(contents(in("file.txt")), "inside!");

  // The file is emptied when it is opened, so the single letter is all that remains.
  const uint64_t truncating = open(in("file.txt"), {{"write", true}, {"truncate", true}});
  ASSERT_TRUE(call("write", {{"rid", truncating}}, "t").ok);
  EXPECT_EQ(contents(in("file.txt")), "t");
}

// The window label of the call that opened the file decides who may use the handle. Another window
// is refused both reading and closing, and the last read shows that its attempt to close had no
// effect.
TEST_F(FsTest, HandlesBelongToTheirWindow) {
  const uint64_t rid = open(in("file.txt"), json::object(), "gallery-1");
  const std::string foreign = "file handle " + std::to_string(rid) + " belongs to another window";
  EXPECT_EQ(call("read", {{"rid", rid}, {"len", 1}}, {}, "main").error, foreign);
  EXPECT_EQ(call("plugin:resources|close", {{"rid", rid}}, {}, "main").error, foreign);
  EXPECT_TRUE(call("read", {{"rid", rid}, {"len", 1}}, {}, "gallery-1").ok) << "still open for its owner";
}

TEST_F(FsTest, HandleArgumentsAreChecked) {
  const uint64_t rid = open(in("file.txt"), json::object());
  EXPECT_EQ(call("read", {{"rid", 999}, {"len", 1}}).error, "unknown file handle 999");
  // The rid is a number, and a string of digits is not converted.
  EXPECT_EQ(call("read", {{"rid", "1"}, {"len", 1}}).error,
            "invalid args `rid` for command `plugin:fs|read`: expected a whole number");
  EXPECT_EQ(call("read", {{"rid", rid}}).error, "command plugin:fs|read missing required key len");
  // A read of no bytes would give the same empty answer as the end of the file, so it is refused.
  EXPECT_FALSE(call("read", {{"rid", rid}, {"len", 0}}).ok);
  // 1ULL << 40 is one tebibyte; the length has to be refused before a buffer of that size is made.
  EXPECT_FALSE(call("read", {{"rid", rid}, {"len", 1ULL << 40}}).ok) << "no unbounded allocation";
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", 1.5}}).error,
            "invalid args `offset` for command `plugin:fs|seek`: expected a whole number");
  EXPECT_FALSE(call("seek", {{"rid", rid}, {"offset", 0}, {"whence", "middle"}}).ok);
  // The handle still stands at position 0, so -1 lies before the start whether it is counted from
  // there or from the current position.
  const Answer before_start = call("seek", {{"rid", rid}, {"offset", -1}});
  EXPECT_FALSE(before_start.ok);
  EXPECT_NE(before_start.error.find("Invalid argument"), std::string::npos) << before_start.error;
}

// ---- lines --------------------------------------------------------------

TEST_F(FsTest, TextLinesStreamInBatches) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 2500; ++i) {
    expected.push_back("line " + std::to_string(i));
    // Lines with an odd number end in CRLF and the others in LF. Both endings must be removed, so
    // a leftover carriage return would make the comparison fail.
    text += expected.back() + (i % 2 ? "\r\n" : "\n");
  }
  text += "last without newline";
  expected.push_back("last without newline");
  put(in("lines.txt"), text);

  std::vector<size_t> batches;
  EXPECT_EQ(read_lines(in("lines.txt"), &batches), expected);
  // With the unfinished last line there are 2501 lines. At least three batches must come, which
  // shows that the file is not sent in one answer.
  EXPECT_GE(batches.size(), 3u);
  for (size_t size : batches) EXPECT_LE(size, shell::fs::LineReader::kMaxLines);
}

TEST_F(FsTest, TextLinesOfSmallAndLongFiles) {
  // A file with no bytes has no lines, as opposed to one empty line.
  put(in("empty.txt"), "");
  EXPECT_TRUE(read_lines(in("empty.txt")).empty());
  // The blank line in the middle counts, but the final newline only ends "b" and does not start a
  // fourth line.
  put(in("two.txt"), "a\n\nb\n");
  EXPECT_EQ(read_lines(in("two.txt")), (std::vector<std::string>{"a", "", "b"}));
  // 300 * 1024 is 307200 characters without a line end. The line must arrive whole, however many
  // reads it takes, and the short one after it must not be lost or joined to it.
  const std::string long_line(300 * 1024, 'x');
  put(in("long.txt"), long_line + "\nshort\n");
  EXPECT_EQ(read_lines(in("long.txt")), (std::vector<std::string>{long_line, "short"}));
}

}  // namespace
