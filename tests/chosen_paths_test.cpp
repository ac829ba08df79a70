// The files the user chose, remembered across runs in the shell's store:
// which choices are kept, for how long, how many, and what a damaged store
// leaves.
#include "shell/chosen_paths.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"

namespace {

namespace stdfs = std::filesystem;
using shell::ChosenPaths;
using Keep = ChosenPaths::Keep;
using namespace std::chrono_literals;

// Checks shell::ChosenPaths against a real store file in a temporary folder. Each call of
// restarted() builds a new list over the same store, so what one list saved through add() is
// judged by what the next one admits. The fixture also supplies the clock, which lets tests age a
// choice without waiting, and the damage tests write the store by hand before a list loads it.
// This helper makes the parent folders first, since a file stream does not, and replaces an
// existing file; the temporary stream is closed when the statement ends.
void put(const std::string& path, const std::string& data) {
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

class RememberedTest : public testing::Test {
 protected:
  void SetUp() override {
    // Resolving links here keeps the test paths equal to their real locations even when the
    // temporary folder itself is reached through a link.
    dir_ = stdfs::canonical(shell::take_string(g_dir_make_tmp("halvoren-chosen-XXXXXX", nullptr))).string();
    // Only the path is set. Its folder does not exist until a list saves or a test writes there,
    // which WithoutAStoreNothingOutlivesTheRun relies on.
    store_ = dir_ + "/data/shell/chosen-files.json";
    put(dir_ + "/home/report.pdf", "report");
    put(dir_ + "/home/clips/clip.mp4", "clip");
  }
  void TearDown() override {
    // The overload with an error code does not throw when something cannot be removed.
    std::error_code ignored;
    stdfs::remove_all(dir_, ignored);
  }

  // A new list over the store, as at the next start.
  ChosenPaths restarted() {
    // The clock reads now_ through this at every call, so moving now_ also reaches lists that
    // already exist. No list may outlive the fixture.
    return ChosenPaths(store_, [this] { return now_; });
  }

  std::string file(int i) const { return dir_ + "/home/many/" + std::to_string(i) + ".txt"; }

  std::string dir_;
  std::string store_;
  // The same second as the chosenAt values in the handwritten store of
  // RecordsThatAreNotWholeAreSkipped, so the whole record there has an age of zero. Change both
  // together.
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::time_point(1'750'000'000s);
};

TEST_F(RememberedTest, FilesChosenToOpenOrDroppedAreAdmittedAfterARestart) {
  const std::string report = dir_ + "/home/report.pdf";
  const std::string save_target = dir_ + "/home/saved.pdf";
  stdfs::create_symlink(report, dir_ + "/home/link.pdf");
  {
    ChosenPaths first = restarted();
    // The folder is added with the same Keep value as the files, yet the second list must not know
    // it: the kind of path decides as well, not only the flag.
    first.add({report, dir_ + "/home/link.pdf", dir_ + "/home/clips"}, Keep::across_runs);
    // The save target does not exist yet when it is chosen; the file is written afterwards and
    // must still be admitted in this run.
    first.add({save_target}, Keep::run);
    put(save_target, "saved");
    EXPECT_TRUE(first.admits(dir_ + "/home/clips/clip.mp4"));
    EXPECT_TRUE(first.admits(save_target));
  }
  const ChosenPaths second = restarted();
  EXPECT_TRUE(second.admits(report));
  EXPECT_TRUE(second.admits(dir_ + "/home/link.pdf"));
  // Folders and save targets were the page's for that run only.
  EXPECT_FALSE(second.admits(dir_ + "/home/clips"));
  // Chosen only by way of its folder, so it loses access together with the folder.
  EXPECT_FALSE(second.admits(dir_ + "/home/clips/clip.mp4"));
  EXPECT_FALSE(second.admits(save_target));
  EXPECT_FALSE(second.admits(dir_ + "/home/other.pdf"));
}

TEST_F(RememberedTest, WithoutAStoreNothingOutlivesTheRun) {
  ChosenPaths run_only;
  run_only.add({dir_ + "/home/report.pdf"}, Keep::across_runs);
  EXPECT_TRUE(run_only.admits(dir_ + "/home/report.pdf"));
  // Looks for the folder rather than the file, so that even a half-finished save would show.
  EXPECT_FALSE(stdfs::exists(stdfs::path(store_).parent_path()));
}

TEST_F(RememberedTest, TheStoreIsTheShellsAloneAndReplacedWhole) {
  restarted().add({dir_ + "/home/report.pdf"}, Keep::across_runs);
  // This second list has to load the first choice before it saves, or replacing the file would
  // lose the report. The checks at the end want both files.
  restarted().add({dir_ + "/home/clips/clip.mp4"}, Keep::across_runs);
  const auto folder = stdfs::path(store_).parent_path();
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"chosen-files.json"});  // no temporary file left beside it
  struct stat info {};
  ASSERT_EQ(::stat(store_.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves only the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const ChosenPaths later = restarted();
  EXPECT_TRUE(later.admits(dir_ + "/home/report.pdf"));
  EXPECT_TRUE(later.admits(dir_ + "/home/clips/clip.mp4"));
}

TEST_F(RememberedTest, AChoiceIsForgottenAfterItsTimeUnlessChosenAgain) {
  const std::string report = dir_ + "/home/report.pdf";
  const std::string clip = dir_ + "/home/clips/clip.mp4";
  restarted().add({report, clip}, Keep::across_runs);
  // One hour before the limit, so both choices are still alive when the clip is chosen again.
  now_ += ChosenPaths::kRememberedFor - 1h;
  restarted().add({clip}, Keep::across_runs);  // chosen again: remembered from now
  // Being admitted does not renew a choice: the report still expires below.
  EXPECT_TRUE(restarted().admits(report));
  // The report is now one hour past its limit, while the clip was renewed only two hours ago.
  now_ += 2h;
  const ChosenPaths later = restarted();
  EXPECT_FALSE(later.admits(report));
  EXPECT_TRUE(later.admits(clip));
}

TEST_F(RememberedTest, OnlyTheNewestChoicesAreKept) {
  std::vector<std::string> many;
  // The loop includes the limit itself, which makes one file more than the store keeps.
  for (int i = 0; i <= static_cast<int>(ChosenPaths::kRememberedFiles); ++i) {
    put(file(i), "x");
    many.push_back(file(i));
  }
  ChosenPaths first = restarted();
  first.add({many.front()}, Keep::across_runs);
  // Makes the first file strictly the oldest. The files added next are exactly as many as the
  // store keeps, so only the first has to go.
  now_ += 1s;
  first.add(std::vector<std::string>(many.begin() + 1, many.end()), Keep::across_runs);
  EXPECT_TRUE(first.admits(many.front()));  // still this run's
  const ChosenPaths second = restarted();
  EXPECT_FALSE(second.admits(many.front()));
  EXPECT_TRUE(second.admits(many[1]));
  EXPECT_TRUE(second.admits(many.back()));
}

struct DamagedCase {
  const char* label;
  const char* text;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

// Adds the parameter to the fixture here, so that RememberedTest itself stays usable with plain
// TEST_F.
class DamagedStore : public RememberedTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStore, IsAnEmptyListLoggedAndRewrittenAtTheNextChoice) {
  // The text must be in place before restarted(), because the list reads its store while it is
  // constructed; the log is captured around just that step.
  put(store_, GetParam().text);
  testing::internal::CaptureStderr();
  ChosenPaths damaged = restarted();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("forgotten"), std::string::npos) << log;
  EXPECT_FALSE(damaged.admits(dir_ + "/home/report.pdf"));
  damaged.add({dir_ + "/home/clips/clip.mp4"}, Keep::across_runs);
  // A new list proves that the damaged text was replaced by a store that can be read again.
  EXPECT_TRUE(restarted().admits(dir_ + "/home/clips/clip.mp4"));
}

// The last two rows are valid JSON of the wrong shape, so parsing alone does not catch them.
// Labels become test names and must stay within letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DamagedStore,
                         testing::Values(DamagedCase{"not_json", "{\"files\": [{\"path\": \"/x"},
                                         DamagedCase{"empty", ""}, DamagedCase{"a_list", "[\"/etc/passwd\"]"},
                                         DamagedCase{"files_not_a_list", "{\"files\": \"/etc/passwd\"}"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RememberedTest, RecordsThatAreNotWholeAreSkipped) {
  const std::string report = dir_ + "/home/report.pdf";
  // One whole record stands behind four broken ones: a relative path, a missing target, a time
  // given as text, and a bare number. Skipping must go record by record, or the last one would be
  // lost with the others.
  put(store_, R"({"files": [
    {"path": "relative.pdf", "target": "relative.pdf", "chosenAt": 1750000000},
    {"path": "/etc/passwd", "chosenAt": 1750000000},
    {"path": "/etc/hostname", "target": "/etc/hostname", "chosenAt": "yesterday"},
    7,
    {"path": ")" + report +
                  R"(", "target": ")" + report + R"(", "chosenAt": 1750000000}]})");
  const ChosenPaths loaded = restarted();
  EXPECT_TRUE(loaded.admits(report));
  for (const char* path : {"relative.pdf", "/etc/passwd", "/etc/hostname"}) EXPECT_FALSE(loaded.admits(path)) << path;
}

TEST_F(RememberedTest, AMissingStoreIsAnEmptyListLogged) {
  testing::internal::CaptureStderr();
  const ChosenPaths fresh = restarted();
  const std::string log = testing::internal::GetCapturedStderr();
  // A missing store is logged with its path, but it still gives a working list that admits
  // nothing.
  EXPECT_NE(log.find(store_), std::string::npos) << log;
  EXPECT_FALSE(fresh.admits(dir_ + "/home/report.pdf"));
}

}  // namespace
