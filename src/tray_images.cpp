#include "src/tray_images.h"

namespace halvoren {
namespace {

// The artwork is drawn here, at compile time, from a few shapes; the
// arrays end up in the binary as constants. Edges are smoothed by 4 x 4
// supersampling: a pixel's alpha is the share of its samples inside.

struct Point {
  double x;
  double y;
};

// The bubble's body: a rounded rectangle.
constexpr double kBodyLeft = 4.0;
constexpr double kBodyRight = 40.0;
constexpr double kBodyTop = 6.0;
constexpr double kBodyBottom = 31.0;
constexpr double kBodyRadius = 9.0;
// The tail, pointing down and to the left from the body's lower edge.
constexpr Point kTail[3] = {{9.0, 27.0}, {19.0, 30.0}, {5.0, 38.0}};
// The unread dot, and the clear ring that separates it from the bubble.
constexpr Point kDotCentre = {36.5, 8.5};
constexpr double kDotRadius = 6.0;
constexpr double kGapWidth = 2.0;

constexpr int kSamples = 4;

constexpr double squared_distance(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

constexpr bool in_body(Point p) {
  if (p.x < kBodyLeft || p.x > kBodyRight || p.y < kBodyTop || p.y > kBodyBottom) return false;
  // Inside the rectangle; near a corner, also inside that corner's circle.
  const double cx = p.x < kBodyLeft + kBodyRadius    ? kBodyLeft + kBodyRadius
                    : p.x > kBodyRight - kBodyRadius ? kBodyRight - kBodyRadius
                                                     : p.x;
  const double cy = p.y < kBodyTop + kBodyRadius      ? kBodyTop + kBodyRadius
                    : p.y > kBodyBottom - kBodyRadius ? kBodyBottom - kBodyRadius
                                                      : p.y;
  return squared_distance(p, {cx, cy}) <= kBodyRadius * kBodyRadius;
}

constexpr double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

constexpr bool in_tail(Point p) {
  const double d1 = cross(kTail[0], kTail[1], p);
  const double d2 = cross(kTail[1], kTail[2], p);
  const double d3 = cross(kTail[2], kTail[0], p);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

constexpr bool in_bubble(Point p) { return in_body(p) || in_tail(p); }

constexpr bool in_badged(Point p) {
  const double d2 = squared_distance(p, kDotCentre);
  if (d2 <= kDotRadius * kDotRadius) return true;
  const double clear = kDotRadius + kGapWidth;
  return d2 > clear * clear && in_bubble(p);
}

template <typename Inside>
constexpr TrayImage draw(Inside inside) {
  TrayImage image{};
  for (int y = 0; y < kTrayIconSize; ++y) {
    for (int x = 0; x < kTrayIconSize; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(Point{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples})) ++covered;
      constexpr int kAll = kSamples * kSamples;
      // Red, green and blue stay 0: black everywhere.
      image[(y * kTrayIconSize + x) * 4 + 3] = static_cast<std::uint8_t>((covered * 255 + kAll / 2) / kAll);
    }
  }
  return image;
}

constexpr TrayImage kNormal = draw(in_bubble);
constexpr TrayImage kBadge = draw(in_badged);

}  // namespace

const TrayImage& tray_icon_normal() { return kNormal; }
const TrayImage& tray_icon_badge() { return kBadge; }

}  // namespace halvoren
