// The choice of the engine's painter from the machine's GPU devices.
#include "shell/paint_mode.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One machine as the rule sees it, followed by the state of both environment variables that it
// should leave behind.
struct PainterCase {
  const char* name;
  std::vector<const char*> devices;  // entries of the DRI folder; empty: the folder exists empty
  bool folder_exists;
  std::optional<const char*> user_value;  // the variable as the user set it
  const char* expected;                   // the variable afterwards; nullptr: unset
  bool compositing_off;                   // GL compositing turned off by the rule
};

void PrintTo(const PainterCase& c, std::ostream* os) { *os << c.name; }

class Painter : public testing::TestWithParam<PainterCase> {
 protected:
  // The environment belongs to the whole process, so values from the user's session or from an
  // earlier test would decide the outcome. Each case starts with all three variables unset.
  void SetUp() override {
    g_unsetenv(shell::kCpuPaintingVariable);
    g_unsetenv(shell::kNoGlCompositingVariable);
    g_unsetenv("LIBGL_ALWAYS_SOFTWARE");
    char* made = g_dir_make_tmp("paint_mode_XXXXXX", nullptr);
    // Checked before the assignment below, because a std::string must not be built from a null
    // pointer.
    ASSERT_NE(made, nullptr);
    root_ = made;
    g_free(made);
  }
  void TearDown() override {
    g_unsetenv(shell::kCpuPaintingVariable);
    g_unsetenv(shell::kNoGlCompositingVariable);
    // The files go first, since g_rmdir removes only empty folders. For the case without a DRI
    // folder its call just fails and changes nothing.
    for (const auto& path : made_) g_remove(path.c_str());
    g_rmdir((root_ + "/dri").c_str());
    g_rmdir(root_.c_str());
  }
  std::string root_;
  std::vector<std::string> made_;
};

TEST_P(Painter, PaintsOnTheCpuOnlyWithoutAGpu) {
  const PainterCase& c = GetParam();
  const std::string dri = root_ + "/dri";
  if (c.folder_exists) {
    ASSERT_EQ(g_mkdir(dri.c_str(), 0700), 0);
  }
  // Ordinary empty files take the place of device nodes, so these cases work only as long as the
  // rule goes by the names in the folder.
  for (const char* device : c.devices) {
    made_.push_back(dri + "/" + device);
    ASSERT_TRUE(g_file_set_contents(made_.back().c_str(), "", 0, nullptr));
  }
  // Has to be set before the rule runs, as the rule must find the user's value and leave it alone.
  if (c.user_value) g_setenv(shell::kCpuPaintingVariable, *c.user_value, TRUE);

  shell::prefer_cpu_painting_without_gpu(dri);

  const char* value = g_getenv(shell::kCpuPaintingVariable);
  // paints_on_cpu must agree with the variable: true for "1", false for both "0" and unset.
  EXPECT_EQ(shell::paints_on_cpu(), c.expected != nullptr && std::string(c.expected) == "1");
  if (c.expected == nullptr) {
    EXPECT_EQ(value, nullptr);
  } else {
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, c.expected);
  }
  // Not derived from expected, because a variable set by the user must keep the rule from touching
  // compositing too.
  if (c.compositing_off) {
    EXPECT_STREQ(g_getenv(shell::kNoGlCompositingVariable), "1");
  } else {
    EXPECT_EQ(g_getenv(shell::kNoGlCompositingVariable), nullptr);
  }
}

// "card0" alone still leads to CPU painting; it takes "renderD128" to leave both variables unset.
// The descriptions contain spaces, which test names may not, so the tests are called Case0 to
// Case4.
INSTANTIATE_TEST_SUITE_P(
    Table, Painter,
    testing::Values(PainterCase{"no DRI folder", {}, false, std::nullopt, "1", true},
                    PainterCase{"an empty DRI folder", {}, true, std::nullopt, "1", true},
                    PainterCase{"a display card without a render node", {"card0"}, true, std::nullopt, "1", true},
                    PainterCase{"a render node", {"card0", "renderD128"}, true, std::nullopt, nullptr, false},
                    PainterCase{"the user's own choice wins", {}, true, std::optional<const char*>("0"), "0", false}),
    [](const testing::TestParamInfo<PainterCase>& info) { return "Case" + std::to_string(info.index); });

// The same render node leaves both variables unset in the table above, so it is the forced
// software GL that makes the difference here.
TEST(PainterSoftwareGl, ForcedSoftwareGlPaintsOnTheCpuEvenWithARenderNode) {
  g_unsetenv(shell::kCpuPaintingVariable);
  g_setenv("LIBGL_ALWAYS_SOFTWARE", "1", TRUE);
  char* made = g_dir_make_tmp("paint_mode_XXXXXX", nullptr);
  ASSERT_NE(made, nullptr);
  const std::string node = std::string(made) + "/renderD128";
  ASSERT_TRUE(g_file_set_contents(node.c_str(), "", 0, nullptr));

  // The temporary folder itself serves as the DRI folder, without a "dri" folder inside it.
  shell::prefer_cpu_painting_without_gpu(made);

  EXPECT_STREQ(g_getenv(shell::kCpuPaintingVariable), "1");
  EXPECT_STREQ(g_getenv(shell::kNoGlCompositingVariable), "1");
  // There is no fixture to clean up after this test, so it unsets the variables itself; left in
  // place, they would reach whatever runs later in the process.
  g_unsetenv("LIBGL_ALWAYS_SOFTWARE");
  g_unsetenv(shell::kCpuPaintingVariable);
  g_unsetenv(shell::kNoGlCompositingVariable);
  g_remove(node.c_str());
  g_rmdir(made);
  g_free(made);
}

}  // namespace
