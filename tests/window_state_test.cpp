/*
 * Checks which window labels are kept in the saved state and how saved geometry is read back. A
 * table feeds labels to the filter, while the file tests write geometry with to_json, mix in
 * damaged entries and parse the text again. Damage costs only the entry it is in, or yields an
 * empty result if the whole text is unusable.
 */
#include "shell/extensions/window_state/window_state.h"

#include <gtest/gtest.h>

#include <ostream>

#include "src/window_state_filter.h"

namespace {

struct FilterCase {
  const char* label;
  bool kept;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << '"' << c.label << '"'; }
class WindowStateFilter : public ::testing::TestWithParam<FilterCase> {};
TEST_P(WindowStateFilter, GalleryWindowsAreNotKept) {
  EXPECT_EQ(halvoren::window_state_filter(GetParam().label), GetParam().kept) << GetParam().label;
}
// Only the prefix with its hyphen counts, and case matters: gallery and Gallery-1 are both kept.
INSTANTIATE_TEST_SUITE_P(Labels, WindowStateFilter,
                         ::testing::Values(FilterCase{"main", true}, FilterCase{"fulltext", true},
                                           FilterCase{"gallery", true}, FilterCase{"gallery-", false},
                                           FilterCase{"gallery-1734500000000", false}, FilterCase{"Gallery-1", true},
                                           FilterCase{"", true}, FilterCase{"galler", true}));

TEST(WindowStateFile, ParsesWhatItWritesAndDropsDamage) {
  shell::WindowGeometry g;
  g.width = 1200;
  g.height = 800;
  g.x = 40;
  g.y = -20;  // a second monitor left of the first
  g.maximized = true;
  // Beside the good entry stand a width of the wrong type, a number instead of an object, and a
  // zero width.
  const std::string text = nlohmann::json{{"main", g.to_json()},
                                          {"fulltext", {{"width", "wide"}}},
                                          {"broken", 7},
                                          {"tiny", {{"width", 0}, {"height", 10}}}}
                               .dump();
  auto states = shell::WindowStateExtension::parse(text);
  ASSERT_EQ(states.size(), 1u);
  const auto& main = states.at("main");
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.x, 40);
  EXPECT_EQ(main.y, -20);
  EXPECT_TRUE(main.maximized);
  // Never set above, so these two show the defaults surviving the round trip.
  EXPECT_TRUE(main.decorated);
  EXPECT_FALSE(main.fullscreen);
  EXPECT_TRUE(shell::WindowStateExtension::parse("not json").empty());
  EXPECT_TRUE(shell::WindowStateExtension::parse("[1,2]").empty());
}

TEST(WindowStateFile, NeverStoresVisibility) {
  shell::WindowGeometry g;
  g.width = g.height = 100;
  EXPECT_FALSE(g.to_json().contains("visible"));
}

}  // namespace
