// The first-run autostart bootstrap against a temporary data directory and
// a fake login autostart that records what was asked of it.
#include "src/autostart_bootstrap.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halvoren {
namespace {

namespace fs = std::filesystem;

struct FakeAutostart {
  bool enabled = false;
  bool enable_fails = false;
  bool query_fails = false;
  int enables = 0;
  int queries = 0;

  AutostartSwitch control() {
    return {
        [this]() -> std::optional<std::string> {
          ++enables;
          if (enable_fails) return std::string("no autostart folder");
          enabled = true;
          return std::nullopt;
        },
        [this](std::string& error) -> std::optional<bool> {
          ++queries;
          if (query_fails) {
            error = "unreadable entry";
            return std::nullopt;
          }
          return enabled;
        },
    };
  }
};

class TempDir {
 public:
  TempDir() : path_(g_dir_make_tmp("halvoren-autostart-XXXXXX", nullptr)) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::optional<std::string> contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum Marker { kNone = 0, kInitialized = 1, kHiddenArg = 2, kBoth = 3 };

struct BootstrapCase {
  const char* name;
  Marker markers_before;
  bool enabled_before;
  bool query_fails;
  bool enabled_after;
  int enables;
  int failures;
};

void PrintTo(const BootstrapCase& c, std::ostream* os) { *os << c.name; }

class AutostartBootstrap : public ::testing::TestWithParam<BootstrapCase> {};

TEST_P(AutostartBootstrap, SwitchesOnOnceAndRewritesOnlyWhatIsStillOn) {
  const BootstrapCase& c = GetParam();
  TempDir temp;
  // A nested directory that does not exist yet, as in a fresh profile.
  const fs::path data = fs::path(temp.path()) / "share" / "net.halvoren.test";
  if (c.markers_before != kNone) fs::create_directories(data);
  if (c.markers_before & kInitialized) std::ofstream(data / kAutostartInitializedMarker) << "1";
  if (c.markers_before & kHiddenArg) std::ofstream(data / kAutostartHiddenArgMarker) << "1";

  FakeAutostart autostart;
  autostart.enabled = c.enabled_before;
  autostart.query_fails = c.query_fails;
  const auto failures = autostart_bootstrap(data.string(), autostart.control());

  EXPECT_EQ(autostart.enabled, c.enabled_after);
  EXPECT_EQ(autostart.enables, c.enables);
  EXPECT_EQ(failures.size(), static_cast<size_t>(c.failures));
  // Whatever was there before, both markers exist afterwards, "1" each.
  EXPECT_EQ(contents(data / kAutostartInitializedMarker), "1");
  EXPECT_EQ(contents(data / kAutostartHiddenArgMarker), "1");
}

INSTANTIATE_TEST_SUITE_P(Bootstrap, AutostartBootstrap,
                         ::testing::Values(
                             // Switched on, then rewritten once with the launch argument.
                             BootstrapCase{"fresh_profile", kNone, false, false, true, 2, 0},
                             BootstrapCase{"both_markers_user_switched_off", kBoth, false, false, false, 0, 0},
                             BootstrapCase{"both_markers_still_on", kBoth, true, false, true, 0, 0},
                             // An entry from before the launch argument: rewritten only if on.
                             BootstrapCase{"hidden_marker_deleted_while_off", kInitialized, false, false, false, 0, 0},
                             BootstrapCase{"hidden_marker_deleted_while_on", kInitialized, true, false, true, 1, 0},
                             BootstrapCase{"query_fails_counts_as_off", kInitialized, true, true, true, 0, 1},
                             BootstrapCase{"fresh_profile_query_fails", kNone, false, true, true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutostartBootstrapFailures, AreSkippedOverAndReported) {
  TempDir temp;
  FakeAutostart autostart;
  autostart.enable_fails = true;
  // The data directory cannot be created: a file stands in its way.
  const fs::path blocker = fs::path(temp.path()) / "blocker";
  std::ofstream(blocker) << "x";
  const fs::path data = blocker / "net.halvoren.test";

  const auto failures = autostart_bootstrap(data.string(), autostart.control());

  // Every step was still tried: the directory, both markers, the enable,
  // the query (a definite no, so no second enable).
  EXPECT_EQ(autostart.enables, 1);
  EXPECT_EQ(autostart.queries, 1);
  ASSERT_EQ(failures.size(), 4u);
  EXPECT_NE(failures[0].find("cannot create"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find(kAutostartInitializedMarker), std::string::npos) << failures[1];
  EXPECT_EQ(failures[2], "no autostart folder");
  EXPECT_NE(failures[3].find(kAutostartHiddenArgMarker), std::string::npos) << failures[3];
}

TEST(AutostartBootstrapFailures, AMarkerThatIsADirectoryStillCountsAsPresent) {
  // Only existence matters: the bootstrap never reads or replaces a marker.
  TempDir temp;
  const fs::path data = fs::path(temp.path()) / "data";
  fs::create_directories(data / kAutostartInitializedMarker);
  fs::create_directories(data / kAutostartHiddenArgMarker);
  FakeAutostart autostart;
  EXPECT_TRUE(autostart_bootstrap(data.string(), autostart.control()).empty());
  EXPECT_EQ(autostart.enables + autostart.queries, 0);
}

}  // namespace
}  // namespace halvoren
