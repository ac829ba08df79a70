// The two tray icons: template images (black, shape in alpha only) of the
// same size, the badge adding a dot in the top-right corner with a clear
// ring between the dot and the bubble.
#include "src/tray_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace halvoren {
namespace {

int alpha(const TrayImage& image, int x, int y) { return image[(y * kTrayIconSize + x) * 4 + 3]; }

// Distance from a pixel's centre to the dot's centre (column 36, row 8).
double from_dot(int x, int y) { return std::hypot(x + 0.5 - 36.5, y + 0.5 - 8.5); }

struct Named {
  const char* name;
  const TrayImage& (*image)();
};

void PrintTo(const Named& named, std::ostream* os) { *os << named.name; }

class EveryTrayImage : public ::testing::TestWithParam<Named> {};

TEST_P(EveryTrayImage, Is44By44RgbaAndBlackEverywhere) {
  const TrayImage& image = GetParam().image();
  EXPECT_EQ(image.size(), 7744u);
  int shown = 0;
  for (int i = 0; i < kTrayIconSize * kTrayIconSize; ++i) {
    ASSERT_EQ(image[i * 4] | image[i * 4 + 1] | image[i * 4 + 2], 0) << "pixel " << i << " is not black";
    if (image[i * 4 + 3] > 0) ++shown;
  }
  // A glyph, not an empty or full square.
  EXPECT_GT(shown, 600);
  EXPECT_LT(shown, 44 * 44 - 300);
}

INSTANTIATE_TEST_SUITE_P(TrayImages, EveryTrayImage,
                         ::testing::Values(Named{"normal", tray_icon_normal}, Named{"badge", tray_icon_badge}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrayImages, TheBubbleStaysInsideColumns4To39AndRows6To37WithItsTailAtTheLowerLeft) {
  const TrayImage& normal = tray_icon_normal();
  for (int y = 0; y < kTrayIconSize; ++y)
    for (int x = 0; x < kTrayIconSize; ++x)
      if (x < 4 || x > 39 || y < 6 || y > 37) {
        ASSERT_EQ(alpha(normal, x, y), 0) << x << "," << y;
      }
  EXPECT_EQ(alpha(normal, 22, 18), 255);  // the body's middle
  // Below the body only the tail shows, and only on the left.
  EXPECT_GT(alpha(normal, 6, 36), 0);
  EXPECT_EQ(alpha(normal, 34, 36), 0);
}

TEST(TrayImages, TheDotIsOpaqueOnlyInTheBadgeImage) {
  const TrayImage& normal = tray_icon_normal();
  const TrayImage& badge = tray_icon_badge();
  int dot_pixels = 0;
  for (int y = 0; y < kTrayIconSize; ++y) {
    for (int x = 0; x < kTrayIconSize; ++x) {
      if (from_dot(x, y) > 5.4) continue;
      ++dot_pixels;
      ASSERT_EQ(alpha(badge, x, y), 255) << x << "," << y;
    }
  }
  EXPECT_GT(dot_pixels, 80);  // about 12 px across
  // The dot's upper part lies above the bubble: only the badge has it.
  EXPECT_EQ(alpha(normal, 36, 3), 0);
  EXPECT_EQ(alpha(badge, 36, 3), 255);
  // Rows 2 to 14 and nothing above.
  for (int x = 0; x < kTrayIconSize; ++x) ASSERT_EQ(alpha(badge, x, 0) + alpha(badge, x, 1), 0) << x;
}

TEST(TrayImages, AClearRingSeparatesTheDotFromTheBubble) {
  const TrayImage& normal = tray_icon_normal();
  const TrayImage& badge = tray_icon_badge();
  int cut_back = 0;
  for (int y = 0; y < kTrayIconSize; ++y) {
    for (int x = 0; x < kTrayIconSize; ++x) {
      const double d = from_dot(x, y);
      if (d >= 6.6 && d <= 7.4) {
        ASSERT_EQ(alpha(badge, x, y), 0) << "the ring at " << x << "," << y;
        if (alpha(normal, x, y) == 255) ++cut_back;
      } else if (d > 9.0) {
        // Away from the dot both show the same bubble.
        ASSERT_EQ(alpha(badge, x, y), alpha(normal, x, y)) << x << "," << y;
      }
    }
  }
  // The ring really cuts into the bubble, not only into empty space.
  EXPECT_GT(cut_back, 10);
}

}  // namespace
}  // namespace halvoren
