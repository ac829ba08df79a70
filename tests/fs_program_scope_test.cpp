// What the program's own file scope lets the page reach, on real files: its
// own folders, and the files the user chose or dropped during the run.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "context/grant_table.h"
#include "shell/chosen_paths.h"
#include "shell/extensions/fs/fs_extension.h"
#include "shell/gobject_ptr.h"
#include "shell/grants.h"
#include "tests/extension_call.h"

namespace {

using shell::Answer;
using shell::json;
namespace stdfs = std::filesystem;

// A refusal ends with the path just as the page sent it, so a test appends its own argument, even
// a relative one, and compares the whole text. That tells a refusal by the scope from an ordinary
// failure such as a missing file.
constexpr const char* kRefused = "path not allowed on the configured scope: ";

// The parent folders come first because an ofstream does not create them. The stream is a
// temporary, so it is flushed and closed by the end of the statement and the data can be read at
// once.
void put(const std::string& path, const std::string& data) {
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A home of its own: the application's folders as the program names them,
// the user's folders beside them, and a keyring folder.
class ProgramScopeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The path is made canonical so that a temp folder reached through a link cannot make the
    // paths built here differ from resolved ones.
    home_ = stdfs::canonical(shell::take_string(g_dir_make_tmp("halvoren-scope-XXXXXX", nullptr))).string();
    paths_.config_dir = home_ + "/.config/app";
    paths_.data_dir = paths_.local_data_dir = home_ + "/.local/share/app";
    paths_.cache_dir = home_ + "/.cache/app";
    paths_.log_dir = home_ + "/.local/state/app/logs";
    // This lies inside data_dir and is left out of the loop below, so it does not exist until a
    // test or the store of chosen files creates it.
    paths_.shell_dir = paths_.data_dir + "/shell";
    for (const auto& dir : {paths_.config_dir, paths_.data_dir, paths_.cache_dir, paths_.log_dir})
      stdfs::create_directories(dir);
    put(home_ + "/.local/share/keyrings/login.keyring", "keyring");
    put(home_ + "/Documents/report.pdf", "report");
    put(home_ + "/Documents/other.pdf", "other");
    put(home_ + "/Videos/clips/clip.mp4", "clip");
    // The extension gets the same list that the tests hold, so a later chosen_->add() takes effect
    // without registering the commands again.
    extension_.set_paths(paths_, chosen_);
    extension_.register_commands(registry_);
  }

  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing. remove_all deletes links
    // themselves and does not follow them, so the targets outside the home stay.
    std::error_code ignored;
    stdfs::remove_all(home_, ignored);
  }

  // Looks the command up in the program's real grant table for the "main" page and runs it with
  // the scope found there. A missing grant fails the test but does not stop it: the call goes on
  // with an empty scope.
  Answer call(const std::string& command, json args, const std::string& body = {}) {
    const std::string key = "plugin:fs|" + command;
    const auto scope = shell::check_access(halvoren::halvoren_grant_table(), key, "main", true);
    EXPECT_TRUE(scope) << key;
    return halvoren::testing::call_command(
        registry_, key, args, halvoren::testing::page_context("main", scope.value_or(shell::ScopeSet{}), body));
  }

  // Without a base no options are sent at all; with one, the path is taken relative to that named
  // folder.
  Answer read(const std::string& path, const char* base = nullptr) {
    json args = {{"path", path}};
    if (base) args["options"] = {{"baseDir", base}};
    return call("read_text_file", args);
  }

  // The data travels as the request body, and only the path is a JSON argument.
  Answer write(const std::string& path, const std::string& data) { return call("write_file", {{"path", path}}, data); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  halvoren::testing::OwnMainContext main_context_;
  std::string home_;
  shell::AppPaths paths_;
  std::shared_ptr<shell::ChosenPaths> chosen_ = std::make_shared<shell::ChosenPaths>();
  shell::CommandRegistry registry_;
  shell::fs::FsExtension extension_;
};

TEST_F(ProgramScopeTest, TheProgramsOwnFoldersAreOpen) {
  const std::vector<std::string> files = {
      paths_.cache_dir + "/halvoren-open/att-1/report.pdf", paths_.cache_dir + "/video_out/1700000000000_a1b2c3.mp4",
      paths_.config_dir + "/notes.json", paths_.data_dir + "/probe/note.txt", paths_.log_dir + "/halvoren.log"};
  for (const auto& file : files) {
    const std::string folder = stdfs::path(file).parent_path().string();
    // For notes.json and halvoren.log the folder already exists from SetUp, so a recursive mkdir
    // must also succeed on a folder that is there.
    EXPECT_TRUE(call("mkdir", {{"path", folder}, {"options", {{"recursive", true}}}}).ok) << folder;
    EXPECT_TRUE(write(file, "x").ok) << file;
    EXPECT_EQ(read(file).value, "x") << file;
  }
  EXPECT_EQ(read("halvoren-open/att-1/report.pdf", "AppCache").value, "x");
  const Answer listing = call("read_dir", {{"path", paths_.cache_dir}});
  ASSERT_TRUE(listing.ok) << listing.error;
  // The listing counts direct entries only: halvoren-open and video_out, not the files within
  // them.
  EXPECT_EQ(listing.value.size(), 2u);
}

struct OutsideCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* label;
  std::string path;  // "~" stands for the test's home
};

// googletest finds this by argument lookup and prints the label instead of the struct's raw bytes.
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.label; }

class Outside : public ProgramScopeTest, public testing::WithParamInterface<OutsideCase> {};

TEST_P(Outside, IsNeitherReadNorWritten) {
  std::string path = GetParam().path;
  // "~/.bashrc" becomes home_ + "/.bashrc". That file is never created, yet the answer must still
  // be the refusal, so the scope is checked before the file is looked for.
  if (path.front() == '~') path = home_ + path.substr(1);
  EXPECT_EQ(read(path).error, kRefused + path);
  EXPECT_EQ(call("exists", {{"path", path}}).error, kRefused + path);
  // Writes to a new name beside the path, so that a failing test does not overwrite a real file
  // such as /etc/passwd.
  EXPECT_EQ(write(path + ".new", "x").error, kRefused + path + ".new");
  EXPECT_FALSE(stdfs::exists(path + ".new"));
}

// The sibling case shares its leading text with the cache folder: "/.cache/app-other" begins with
// "/.cache/app". A plain prefix comparison would let it in.
INSTANTIATE_TEST_SUITE_P(Table, Outside,
                         testing::Values(OutsideCase{"passwd", "/etc/passwd"},
                                         OutsideCase{"keyring", "~/.local/share/keyrings/login.keyring"},
                                         OutsideCase{"documents", "~/Documents/report.pdf"},
                                         OutsideCase{"home", "~/.bashrc"},
                                         OutsideCase{"sibling_of_the_cache", "~/.cache/app-other/x"},
                                         OutsideCase{"temp", "/tmp/halvoren-scope-probe"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProgramScopeTest, NeitherALinkNorDotDotLeadsOutOfTheProgramsFolders) {
  // Both links lie inside open folders by name, so only resolving them shows that they lead out.
  stdfs::create_symlink("/etc/passwd", paths_.cache_dir + "/passwd");
  stdfs::create_symlink(home_ + "/.local/share/keyrings", paths_.data_dir + "/keys");
  EXPECT_EQ(read(paths_.cache_dir + "/passwd").error, kRefused + paths_.cache_dir + "/passwd");
  EXPECT_EQ(read(paths_.data_dir + "/keys/login.keyring").error, kRefused + paths_.data_dir + "/keys/login.keyring");
  // The file does not exist yet, so the check has to resolve the folder part through the link.
  EXPECT_EQ(write(paths_.data_dir + "/keys/new.keyring", "x").error, kRefused + paths_.data_dir + "/keys/new.keyring");
  EXPECT_FALSE(stdfs::exists(home_ + "/.local/share/keyrings/new.keyring"));
  EXPECT_FALSE(read("../../../etc/passwd", "AppCache").ok);
  // Two steps up from .cache/app is the home, so this names the keyring file that SetUp wrote; the
  // read cannot fail merely because nothing is there.
  EXPECT_FALSE(read(paths_.cache_dir + "/../../.local/share/keyrings/login.keyring").ok);
}

TEST_F(ProgramScopeTest, AChosenFileOpensOnceChosenAndOnlyItself) {
  const std::string report = home_ + "/Documents/report.pdf";
  EXPECT_EQ(read(report).error, kRefused + report);
  chosen_->add({report});
  EXPECT_EQ(read(report).value, "report");
  EXPECT_EQ(read(home_ + "/Documents/other.pdf").error, kRefused + home_ + "/Documents/other.pdf");
  // The name extends that of the chosen file, so a choice must match the whole path and not its
  // beginning.
  EXPECT_FALSE(write(home_ + "/Documents/report.pdf.part", "x").ok);
}

TEST_F(ProgramScopeTest, ASaveTargetMayBeWrittenOnceChosen) {
  const std::string target = home_ + "/Documents/saved copy.pdf";
  // The refused write must leave no file behind, so the target is still absent when it is chosen.
  EXPECT_FALSE(write(target, "copy").ok);
  chosen_->add({target});  // what the save dialog answered: not there yet
  EXPECT_TRUE(write(target, "copy").ok);
  EXPECT_EQ(read(target).value, "copy");
}

TEST_F(ProgramScopeTest, AChosenFolderOpensWhatIsBelowIt) {
  // Chosen with a trailing slash, yet the folder is listed below without one: both spellings must
  // count as the same folder.
  chosen_->add({home_ + "/Videos/clips/"});
  EXPECT_EQ(read(home_ + "/Videos/clips/clip.mp4").value, "clip");
  EXPECT_TRUE(call("read_dir", {{"path", home_ + "/Videos/clips"}}).ok);
  EXPECT_FALSE(call("read_dir", {{"path", home_ + "/Videos"}}).ok);
}

TEST_F(ProgramScopeTest, AChosenLinkOpensWhereItLeadsThen) {
  stdfs::create_symlink(home_ + "/Documents/report.pdf", home_ + "/Desktop-link.pdf");
  // The choice has to be resolved at this moment and kept as the path of report.pdf. That is why
  // the report opens under its own name too, and why the link stops working once it points
  // elsewhere.
  chosen_->add({home_ + "/Desktop-link.pdf"});
  EXPECT_EQ(read(home_ + "/Desktop-link.pdf").value, "report");
  EXPECT_EQ(read(home_ + "/Documents/report.pdf").value, "report");
  // Pointed elsewhere after the choice, the link leads nowhere the user chose.
  stdfs::remove(home_ + "/Desktop-link.pdf");
  stdfs::create_symlink(home_ + "/.local/share/keyrings/login.keyring", home_ + "/Desktop-link.pdf");
  EXPECT_EQ(read(home_ + "/Desktop-link.pdf").error, kRefused + home_ + "/Desktop-link.pdf");
}

TEST_F(ProgramScopeTest, AChosenFileReplacedByALinkOutIsRefused) {
  const std::string target = home_ + "/Documents/saved.pdf";
  chosen_->add({target});
  // The chosen name was free until now. A write that followed the link would replace the keyring's
  // content, so the test reads that file directly at the end.
  stdfs::create_symlink(home_ + "/.local/share/keyrings/login.keyring", target);
  EXPECT_EQ(write(target, "overwritten").error, kRefused + target);
  EXPECT_EQ(read(home_ + "/.local/share/keyrings/login.keyring").error,
            kRefused + home_ + "/.local/share/keyrings/login.keyring");
  std::ifstream keyring(home_ + "/.local/share/keyrings/login.keyring");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keyring), {}), "keyring");
}

TEST_F(ProgramScopeTest, ADroppedFileIsReadAgainAfterARestart) {
  const std::string report = home_ + "/Documents/report.pdf";
  const std::string store = paths_.shell_dir + "/chosen-files.json";
  // This list is a temporary and is gone after the statement, so the choice can reach the next
  // list only through the store file.
  std::make_shared<shell::ChosenPaths>(store)->add({report}, shell::ChosenPaths::Keep::across_runs);
  // The next run: a new list over the same store, a new extension.
  shell::fs::FsExtension restarted;
  shell::CommandRegistry registry;
  restarted.set_paths(paths_, std::make_shared<shell::ChosenPaths>(store));
  restarted.register_commands(registry);
  // call() is bound to the fixture's registry, so the grant lookup is repeated here for the
  // restarted one. The assertion must stop the test on a missing grant, because the scope is
  // dereferenced below.
  const auto scope = shell::check_access(halvoren::halvoren_grant_table(), "plugin:fs|read_text_file", "main", true);
  ASSERT_TRUE(scope);
  const Answer again = halvoren::testing::call_command(registry, "plugin:fs|read_text_file", {{"path", report}},
                                                       halvoren::testing::page_context("main", *scope, {}));
  EXPECT_EQ(again.value, "report");
}

// The shell's folder lies inside the program's data folder, which the scope
// opens; no command reaches it all the same, by any name.
TEST_F(ProgramScopeTest, TheShellsOwnFolderIsNeitherReadNorWritten) {
  const std::string store = paths_.shell_dir + "/chosen-files.json";
  put(store, R"({"files": []})");
  stdfs::create_directory_symlink(paths_.shell_dir, paths_.data_dir + "/alias");
  chosen_->add({store, paths_.shell_dir});  // not even a choice opens it
  // Four ways in: the existing file, the folder itself, the file through a link, and a file not
  // there yet.
  for (const std::string& path :
       {store, paths_.shell_dir, paths_.data_dir + "/alias/chosen-files.json", paths_.shell_dir + "/new.json"}) {
    // The exact text matters because some pairs would fail anyway, such as read_dir on a file or
    // read_file on a folder.
    EXPECT_EQ(read(path).error, kRefused + path);
    EXPECT_EQ(call("read_file", {{"path", path}}).error, kRefused + path);
    EXPECT_EQ(call("exists", {{"path", path}}).error, kRefused + path);
    EXPECT_EQ(call("stat", {{"path", path}}).error, kRefused + path);
    EXPECT_EQ(call("read_dir", {{"path", path}}).error, kRefused + path);
    EXPECT_EQ(call("open", {{"path", path}, {"options", {{"read", true}}}}).error, kRefused + path);
    EXPECT_EQ(write(path, "{}").error, kRefused + path);
    EXPECT_EQ(call("remove", {{"path", path}}).error, kRefused + path);
    EXPECT_FALSE(call("mkdir", {{"path", path + "/sub"}, {"options", {{"recursive", true}}}}).ok) << path;
  }
  // The literal is wrapped in a std::string because two char pointers cannot be added.
  EXPECT_EQ(read("shell/chosen-files.json", "AppData").error, kRefused + std::string("shell/chosen-files.json"));
  std::ifstream kept(store);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), R"({"files": []})");
  EXPECT_FALSE(stdfs::exists(paths_.shell_dir + "/new.json"));
  EXPECT_FALSE(stdfs::exists(paths_.shell_dir + "/sub"));
  // The rest of the data folder stays the page's.
  EXPECT_TRUE(write(paths_.data_dir + "/shell-notes.txt", "x").ok);
  // Listing the parent stays allowed although it contains the shell's folder. The file written
  // just before begins with the same text as that folder, "/shell", so the ban has to end at a
  // path boundary.
  EXPECT_TRUE(call("read_dir", {{"path", paths_.data_dir}}).ok);
}

TEST(ChosenPaths, AdmitsCanonicalFormsOnly) {
  shell::ChosenPaths chosen;
  // None of these may be kept: a relative path, a file whose folder is missing, and a path ending
  // in a dot. Were "/etc/." taken as "/etc", it would open /etc/passwd below it.
  chosen.add({"relative/file.txt", "/no/such/folder/file.txt", "/etc/."});
  for (const char* path : {"/no/such/folder/file.txt", "/etc", "/etc/passwd", "relative/file.txt"})
    EXPECT_FALSE(chosen.admits(path)) << path;
  chosen.add({"/etc/hostname"});
  EXPECT_TRUE(chosen.admits("/etc/hostname"));
  EXPECT_FALSE(chosen.admits("/etc/hostname2"));
  EXPECT_FALSE(chosen.admits("/etc"));
}

}  // namespace
