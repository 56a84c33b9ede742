// Texture2D's addressing: every wrap mode maps any int coordinate, the
// extremes included, onto a pixel of the texture.
#include "platform/render/texture2d.h"

#include <gtest/gtest.h>

#include <climits>

namespace gh {
namespace {

TEST(Texture2D, WrapModesMapEveryCoordinateIntoTheTexture) {
  // A 4x1 strip whose pixel x has red byte 64 x.
  Texture2D t(4, 1, TextureFormat::RGBA32, false);
  for (int x = 0; x < 4; ++x) t.SetPixel(x, 0, {x * 64 / 255.0f, 0, 0, 1});
  struct Case {
    TextureWrapMode mode;
    int x;
    int expected;
  };
  const Case cases[] = {
      {TextureWrapMode::Repeat, 5, 1},      {TextureWrapMode::Repeat, -1, 3},
      {TextureWrapMode::Clamp, -9, 0},      {TextureWrapMode::Clamp, 9, 3},
      {TextureWrapMode::Mirror, 4, 3},      {TextureWrapMode::Mirror, -1, 0},
      {TextureWrapMode::Mirror, 9, 1},      {TextureWrapMode::MirrorOnce, -2, 1},
      {TextureWrapMode::MirrorOnce, -9, 3}, {TextureWrapMode::MirrorOnce, 9, 3},
  };
  for (const Case& c : cases) {
    t.wrapModeU = c.mode;
    EXPECT_NEAR(t.GetPixel(c.x, 0).r, c.expected * 64 / 255.0f, 1e-6)
        << static_cast<int>(c.mode) << " at " << c.x;
  }
  for (TextureWrapMode mode : {TextureWrapMode::Repeat, TextureWrapMode::Clamp,
                               TextureWrapMode::Mirror, TextureWrapMode::MirrorOnce}) {
    t.SetWrapMode(mode);
    for (int x : {INT_MIN, INT_MAX}) {
      float r = t.GetPixel(x, x).r;
      EXPECT_TRUE(r >= 0 && r <= 0.76f) << static_cast<int>(mode) << " at " << x;
    }
    float far = t.GetPixelBilinear(1e30f, -1e30f).r;
    EXPECT_TRUE(far >= 0 && far <= 0.76f);
  }
}

}  // namespace
}  // namespace gh
