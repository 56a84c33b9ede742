// The drawn shape of a sprite picture: it must hold every pixel that the
// picture can colour through bilinear filtering, and be left out where it
// would spare too little.
#include "platform/present/sprite_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace gh::present {
namespace {

Image Picture(int w, int h, const std::function<std::uint8_t(int x, int y)>& alpha) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Set(x, y, {200, 100, 50, alpha(x, y)});
  return image;
}

// Inside (or on) a convex polygon given counter-clockwise.
bool Inside(const std::vector<Vec2>& polygon, Vec2 p) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-6f) return false;
  }
  return true;
}

TEST(SpriteOutline, OpaqueAndEmptyPicturesKeepTheirRectangle) {
  const SpriteOutline opaque = OutlineOf(Picture(16, 8, [](int, int) { return 255; }));
  EXPECT_TRUE(opaque.opaque);
  EXPECT_TRUE(opaque.corners.empty());
  const SpriteOutline empty = OutlineOf(Picture(16, 8, [](int, int) { return 0; }));
  EXPECT_FALSE(empty.opaque);
  EXPECT_TRUE(empty.corners.empty());
  // Showing texels in all four corners: a polygon would spare nothing.
  const SpriteOutline spread =
      OutlineOf(Picture(16, 16, [](int x, int y) { return (x % 15 == 0 && y % 15 == 0) ? 9 : 0; }));
  EXPECT_TRUE(spread.corners.empty());
}

TEST(SpriteOutline, PolygonHoldsEveryTexelsFilterReach) {
  struct Case {
    const char* name;
    int w, h;
    std::function<std::uint8_t(int, int)> alpha;
  };
  const Case cases[] = {
      {"disc", 64, 64,
       [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 400 ? 255 : 0; }},
      {"tall ellipse off centre", 40, 96,
       [](int x, int y) {
         const float dx = (x - 16) / 12.0f, dy = (y - 40) / 36.0f;
         return dx * dx + dy * dy < 1 ? 128 : 0;
       }},
      {"one texel near a corner", 32, 32, [](int x, int y) { return x == 3 && y == 28 ? 1 : 0; }},
  };
  for (const Case& c : cases) {
    const Image image = Picture(c.w, c.h, c.alpha);
    const SpriteOutline outline = OutlineOf(image);
    ASSERT_GE(outline.corners.size(), 3u) << c.name;
    EXPECT_LE(outline.corners.size(), 8u) << c.name;
    EXPECT_FALSE(outline.opaque) << c.name;
    // A pixel sampled less than a texel from a showing texel's centre picks
    // up some of it: the corners of that reach, as fractions with y up.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (image.At(x, y).a == 0) continue;
        const float cx = x + 0.5f, cy = (c.h - 1 - y) + 0.5f;
        for (float ox : {-0.99f, 0.99f})
          for (float oy : {-0.99f, 0.99f}) {
            const Vec2 p(std::clamp((cx + ox) / c.w, 0.0f, 1.0f),
                         std::clamp((cy + oy) / c.h, 0.0f, 1.0f));
            ASSERT_TRUE(Inside(outline.corners, p))
                << c.name << ": texel " << x << ", " << y << " reaches outside";
          }
      }
  }
}

}  // namespace
}  // namespace gh::present
