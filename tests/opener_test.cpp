// Links and files handed to the desktop, with a launcher that records the
// requests instead of starting applications.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "context/grant_table.h"
#include "shell/extensions/opener/opener_extension.h"
#include "shell/gobject_ptr.h"
#include "shell/grants.h"
#include "tests/extension_call.h"

namespace {

using shell::Answer;
using shell::json;
using shell::ScopeSet;
namespace stdfs = std::filesystem;

// Calls done before returning, so a command's outcome does not depend on a real application. A
// test sets open_error or show_error to make that step fail; without a value the step succeeds.
class RecordingLauncher : public shell::opener::Launcher {
 public:
  struct Opened {
    std::string uri;
    std::optional<std::string> app;
    // Lets the tests compare whole lists of requests, so that an extra or missing one fails as
    // well.
    bool operator==(const Opened&) const = default;
  };

  void open(const std::string& uri, const std::optional<std::string>& app, Done done) override {
    // Recorded before the answer, so a request that is made to fail still shows up in the list.
    opened.push_back({uri, app});
    done(open_error);
  }
  void show_items(const std::vector<std::string>& uris, Done done) override {
    shown.push_back(uris);
    done(show_error);
  }

  std::vector<Opened> opened;
  std::vector<std::vector<std::string>> shown;
  std::optional<std::string> open_error;
  std::optional<std::string> show_error;
};

// The scope every program window runs the command with.
ScopeSet program_scope(const std::string& command) {
  // Takes the scope from the program's real grant table, so a change there that widens or narrows
  // what the opener may do shows up in these tests. A refused command fails the expectation and
  // goes on with an empty scope.
  auto scope = shell::check_access(halvoren::halvoren_grant_table(), "plugin:opener|" + command, "main", true);
  EXPECT_TRUE(scope.has_value()) << command;
  return scope.value_or(ScopeSet{});
}

// Escapes the path just as a file URI requires, so expected values can be written as plain paths.
std::string uri(const std::string& path) {
  return shell::take_string(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

class OpenerTest : public testing::Test {
 protected:
  // Builds one place that may be opened and several that look close to it: "cache-evil" begins
  // with the same letters as "cache", link-out.pdf lies in the cache but leads outside, and
  // link-in.pdf leads to another file within the cache.
  void SetUp() override {
    stdfs::create_directories(root_ + "/cache/halvoren-open/42");
    stdfs::create_directories(root_ + "/cache-evil");
    stdfs::create_directories(root_ + "/outside");
    std::ofstream(root_ + "/cache/halvoren-open/42/report.pdf") << "pdf";
    std::ofstream(root_ + "/cache/halvoren-open/42/notes.txt") << "txt";
    std::ofstream(root_ + "/cache-evil/x.pdf") << "evil";
    std::ofstream(root_ + "/outside/secret.pdf") << "secret";
    stdfs::create_symlink(root_ + "/outside/secret.pdf", root_ + "/cache/link-out.pdf");
    stdfs::create_symlink(root_ + "/cache/halvoren-open/42/report.pdf", root_ + "/cache/link-in.pdf");
    shell::AppPaths paths;
    paths.cache_dir = root_ + "/cache";
    extension_.set_paths(paths);
    extension_.register_commands(registry_);
  }

  void TearDown() override {
    // The error code overload does not throw, so a failed cleanup cannot fail the test. Symbolic
    // links are removed themselves and not followed.
    std::error_code ignored;
    stdfs::remove_all(root_, ignored);
  }

  // Looks up the scope anew for the command being called, so open_url, open_path and
  // reveal_item_in_dir each run with their own rights.
  Answer call(const std::string& command, const json& args) {
    return halvoren::testing::call_command(registry_, "plugin:opener|" + command, args,
                                           halvoren::testing::page_context("main", program_scope(command)));
  }

  std::string at(const std::string& name) const { return root_ + "/" + name; }

  halvoren::testing::OwnMainContext main_context_;
  // The temporary folder may itself be reached through a symbolic link. Resolving it here keeps
  // expected paths equal to those the extension reports after resolving a file.
  const std::string root_ =
      stdfs::canonical(shell::take_string(g_dir_make_tmp("halvoren-opener-XXXXXX", nullptr))).string();
  // Shared with the extension, so the tests can read what it asked for and set errors between
  // calls. It must stay above extension_, whose initializer uses it.
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  shell::opener::OpenerExtension extension_{launcher_};
  shell::CommandRegistry registry_;
};

// ---- URLs ---------------------------------------------------------------

struct UrlCase {
  const char* url;
  bool opened;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }

class OpenUrl : public OpenerTest, public testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrl, OpensOnlyTheSchemesTheScopeAdmits) {
  const UrlCase& c = GetParam();
  const Answer answer = call("open_url", {{"url", c.url}});
  if (c.opened) {
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(launcher_->opened, (std::vector<RecordingLauncher::Opened>{{c.url, std::nullopt}}));
  } else {
    // A refusal must name the URL and must happen before the launcher is asked.
    EXPECT_EQ(answer.error, std::string("not allowed to open url: ") + c.url);
    EXPECT_TRUE(launcher_->opened.empty());
  }
}

// A known scheme alone is not enough, as "https:" with nothing after it is refused. "example.com"
// has no scheme and is not completed to a web address.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenUrl,
    testing::Values(UrlCase{"https://example.com/a?b=1#c", true}, UrlCase{"http://127.0.0.1:8080/", true},
                    UrlCase{"HTTPS://EXAMPLE.COM/", true}, UrlCase{"mailto:someone@example.com?subject=Hi", true},
                    UrlCase{"tel:+49301234567", true}, UrlCase{"file:///etc/passwd", false},
                    UrlCase{"javascript:alert(1)", false}, UrlCase{"data:text/html,<b>hi</b>", false},
                    UrlCase{"ftp://example.com/file", false}, UrlCase{"smb://host/share", false},
                    UrlCase{"shell://localhost/index.html", false}, UrlCase{"halvoren://i/abc", false},
                    UrlCase{"https:", false}, UrlCase{"example.com", false}, UrlCase{"", false}));

TEST_F(OpenerTest, OpenUrlPassesTheChosenApplicationAndItsErrors) {
  ASSERT_TRUE(call("open_url", {{"url", "https://example.com/"}, {"with", "firefox-esr"}}).ok);
  EXPECT_EQ(launcher_->opened.back(), (RecordingLauncher::Opened{"https://example.com/", "firefox-esr"}));

  // The launcher's own text becomes the command's error, with nothing put in front of it.
  launcher_->open_error = "no handler for https";
  EXPECT_EQ(call("open_url", {{"url", "https://example.com/"}}).error, "no handler for https");
  // open_error is still set here, so the different text shows that the missing key is what gets
  // reported, not the launcher's failure.
  EXPECT_EQ(call("open_url", {{"link", "https://example.com/"}}).error,
            "command plugin:opener|open_url missing required key url");
}

// ---- files --------------------------------------------------------------

struct PathCase {
  // Becomes the last part of the test's name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  const char* name;
  const char* path;    // under the temporary root, unless absolute or empty
  const char* opened;  // what is opened (under the root), or nothing
  // Left empty, it stands for the usual "not allowed to open path" message with the path that was
  // passed.
  const char* error = "";
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class OpenPath : public OpenerTest, public testing::WithParamInterface<PathCase> {};

TEST_P(OpenPath, OpensOnlyFilesOfTheApplicationCache) {
  const PathCase& c = GetParam();
  // "cache/link-in.pdf" is placed under the root, while "./cache/..." and the empty string are
  // passed as they are, because those cases need a path that is not absolute.
  const std::string path = c.path[0] == '/' || c.path[0] == '\0' || c.path[0] == '.' ? c.path : at(c.path);
  const Answer answer = call("open_path", {{"path", path}});
  if (c.opened) {
    EXPECT_TRUE(answer.ok) << answer.error;
    // The launcher gets the resolved file: for cache/link-in.pdf the expected URI is that of
    // report.pdf, so what was checked is also what is opened.
    EXPECT_EQ(launcher_->opened, (std::vector<RecordingLauncher::Opened>{{uri(at(c.opened)), std::nullopt}}));
    return;
  }
  EXPECT_EQ(answer.error, c.error[0] ? std::string(c.error) : "not allowed to open path: " + path);
  EXPECT_TRUE(launcher_->opened.empty());
}

// The prefix case needs a comparison by whole path segments, since "cache-evil" starts with
// "cache" as text. The cache folder itself is refused too; only what lies below it is admitted. A
// missing file outside gets the same refusal as an existing one, so the answer does not reveal
// which files exist there.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenPath,
    testing::Values(PathCase{"cached_file", "cache/halvoren-open/42/report.pdf", "cache/halvoren-open/42/report.pdf"},
                    PathCase{"redundant_segments", "cache//halvoren-open/./42/report.pdf",
                             "cache/halvoren-open/42/report.pdf"},
                    PathCase{"link_within_cache", "cache/link-in.pdf", "cache/halvoren-open/42/report.pdf"},
                    PathCase{"link_out_of_cache", "cache/link-out.pdf", nullptr},
                    PathCase{"sibling_sharing_the_prefix", "cache-evil/x.pdf", nullptr},
                    PathCase{"outside", "outside/secret.pdf", nullptr}, PathCase{"cache_root_itself", "cache", nullptr},
                    PathCase{"missing_outside", "outside/missing.pdf", nullptr},
                    PathCase{"relative", "./cache/halvoren-open/42/report.pdf", nullptr,
                             "path must be absolute: ./cache/halvoren-open/42/report.pdf"},
                    PathCase{"empty", "", nullptr, "path must be absolute: "}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Inside the cache the path is allowed, so here the caller does learn that the file is missing.
TEST_F(OpenerTest, OpenPathReportsAMissingCachedFile) {
  const std::string missing = at("cache/halvoren-open/42/gone.pdf");
  EXPECT_EQ(call("open_path", {{"path", missing}}).error, "cannot open " + missing + ": No such file or directory");
  EXPECT_TRUE(launcher_->opened.empty());
}

// This path leads back to report.pdf, which may be opened under its direct name. It is refused for
// its spelling alone, before the question of where it ends.
TEST_F(OpenerTest, DotDotIsRefusedWhateverItLeadsTo) {
  const std::string path = at("cache/halvoren-open/../halvoren-open/42/report.pdf");
  EXPECT_EQ(call("open_path", {{"path", path}}).error, "path must not contain \"..\" segments: " + path);
}

// ---- revealing ----------------------------------------------------------

TEST_F(OpenerTest, RevealAsksTheFileManagerToShowTheItem) {
  const std::string item = at("cache/halvoren-open/42/report.pdf");
  ASSERT_TRUE(call("reveal_item_in_dir", {{"path", item}}).ok);
  // One request with a list of one URI. Since it succeeds, the fallback of opening the folder must
  // not run as well.
  EXPECT_EQ(launcher_->shown, (std::vector<std::vector<std::string>>{{uri(item)}}));
  EXPECT_TRUE(launcher_->opened.empty());
}

TEST_F(OpenerTest, RevealShowsFilesAnywhereAndLinksThemselves) {
  // A saved file may be anywhere the user chose; a link is shown, not its target.
  ASSERT_TRUE(call("reveal_item_in_dir", {{"path", at("outside/secret.pdf")}}).ok);
  // open_path refuses this link because its target lies outside the cache. Revealing does not
  // follow it, so the URI sent is that of the link.
  ASSERT_TRUE(call("reveal_item_in_dir", {{"path", at("cache/link-out.pdf")}}).ok);
  EXPECT_EQ(launcher_->shown,
            (std::vector<std::vector<std::string>>{{uri(at("outside/secret.pdf"))}, {uri(at("cache/link-out.pdf"))}}));
}

TEST_F(OpenerTest, RevealFallsBackToOpeningTheContainingFolders) {
  // Any error from show_items starts the fallback; the request itself is still made first.
  launcher_->show_error = "The name org.freedesktop.FileManager1 was not provided by any .service files";
  // Three items in two folders: the report and the notes share "42", so that folder is opened
  // once, followed by "outside".
  const json paths = {at("cache/halvoren-open/42/report.pdf"), at("cache/halvoren-open/42/notes.txt"),
                      at("outside/secret.pdf")};
  ASSERT_TRUE(call("reveal_item_in_dir", {{"paths", paths}}).ok);
  EXPECT_EQ(launcher_->opened,
            (std::vector<RecordingLauncher::Opened>{{uri(at("cache/halvoren-open/42")), std::nullopt},
                                                    {uri(at("outside")), std::nullopt}}))
      << "each containing folder once, in order";
}

// With both ways failing, the error that is reported comes from opening the folder, the last thing
// tried. The file manager's error is not passed on.
TEST_F(OpenerTest, RevealFailsOnlyWhenNeitherWayWorks) {
  launcher_->show_error = "no file manager";
  launcher_->open_error = "no folder handler";
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", at("outside/secret.pdf")}}).error,
            "cannot reveal the item: no folder handler");
}

TEST_F(OpenerTest, RevealChecksItsArguments) {
  const std::string missing = at("outside/missing.pdf");
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", missing}}).error,
            "cannot reveal " + missing + ": No such file or directory");
  EXPECT_EQ(
      call("reveal_item_in_dir", {{"paths", json::array()}}).error,
      "invalid args `paths` for command `plugin:opener|reveal_item_in_dir`: expected a non-empty list of strings");
  // Either "path" or "paths" is accepted, but when both are absent the message names "path".
  EXPECT_EQ(call("reveal_item_in_dir", json::object()).error,
            "command plugin:opener|reveal_item_in_dir missing required key path");
  // Holds for all three calls above: bad arguments are turned down before the file manager is
  // asked.
  EXPECT_TRUE(launcher_->shown.empty());
}

TEST_F(OpenerTest, RevealHonoursPathEntriesWhenTheScopeHasThem) {
  // The program's own scope lets reveal_item_in_dir show files anywhere, so a narrower one is made
  // by hand. "$APPCACHE" stands for the cache_dir given to the extension in SetUp.
  const ScopeSet cache_only{{json{{"path", "$APPCACHE/**"}}}, {}};
  // Goes around call(), which would use the scope from the grant table instead of this one.
  const auto reveal = [&](const std::string& path) {
    return halvoren::testing::call_command(registry_, "plugin:opener|reveal_item_in_dir", {{"path", path}},
                                           halvoren::testing::page_context("main", cache_only));
  };
  EXPECT_TRUE(reveal(at("cache/halvoren-open/42/report.pdf")).ok);
  EXPECT_EQ(reveal(at("outside/secret.pdf")).error, "not allowed to reveal path: " + at("outside/secret.pdf"));
}

}  // namespace
