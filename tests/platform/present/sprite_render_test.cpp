// The 2D scene drawn for real: sprites in their pictures, tints and sorting
// order, sprites of different pictures batched into one draw call through
// the atlas, and the sample fish scene's own sprites.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "render_fixture.h"
#include "support/process.h"

namespace gh::present {
namespace {

using testing::Near;
using testing::RenderTest;

// A temporary patch with two one-colour pictures and "corner": clear but
// for a green block near its top-left corner.
class SpritePatch {
 public:
  SpritePatch() {
    Image corner(32, 32);
    for (int y = 3; y < 9; ++y)
      for (int x = 3; x < 9; ++x) corner.Set(x, y, {0, 255, 0, 255});
    std::filesystem::create_directories(dir.path() / "sprites");
    WritePng(corner, dir.path() / "sprites" / "corner.png");
    for (auto [name, colour] :
         {std::pair{"red", Rgba{255, 0, 0, 255}}, {"blue", Rgba{0, 0, 255, 255}}}) {
      Image image(8, 8);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.Set(x, y, colour);
      std::filesystem::create_directories(dir.path() / "sprites");
      WritePng(image, dir.path() / "sprites" / (std::string(name) + ".png"));
    }
  }
  gh::test::TempDir dir;
};

class SpriteRender : public RenderTest {
 protected:
  SpriteRender() : RenderTest(320, 180, patch_.dir.path()) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (!presenter) return;
    camera = &AddCamera(5);
  }
  SpriteRenderer& Sprite(const char* picture, Vec3 at, int order = 0) {
    GameObject& o = world.CreateGameObject(picture);
    o.transform().SetPosition(at);
    auto& s = o.AddComponent<SpriteRenderer>();
    s.sprite = picture;
    s.spriteSize = {100, 100};  // one world unit
    s.sortingOrder = order;
    return s;
  }
  Vec2 Screen(const Vec3& p) const { return Vec2(camera->WorldToScreenPoint(p)); }

  static inline SpritePatch patch_;
  Camera* camera = nullptr;
};

TEST_F(SpriteRender, PictureFillsItsBoundsTintedByItsColour) {
  Sprite("red", {2, 1, 0});
  Sprite("blue", {-2, 0, 0}).color = {1, 1, 1, 0.5f};  // half transparent over black
  const Image image = presenter->Capture();
  EXPECT_TRUE(Near(At(image, Screen({2, 1, 0})), {255, 0, 0, 255}, 4));
  EXPECT_TRUE(Near(At(image, Screen({2.4f, 1.4f, 0})), {255, 0, 0, 255}, 4));  // near a corner
  EXPECT_TRUE(Near(At(image, Screen({2.7f, 1, 0})), {0, 0, 0, 255}, 4));       // just outside
  EXPECT_TRUE(Near(At(image, Screen({-2, 0, 0})), {0, 0, 128, 255}, 4));
}

TEST_F(SpriteRender, LargerSortingOrderIsDrawnOnTop) {
  struct Case {
    int red, blue;
    Rgba top;
  };
  for (const Case& c : {Case{0, 1, {0, 0, 255, 255}}, Case{5, -5, {255, 0, 0, 255}}}) {
    auto& red = Sprite("red", {0, 0, 0}, c.red);
    auto& blue = Sprite("blue", {0.5f, 0, 0}, c.blue);
    const Image image = presenter->Capture();
    EXPECT_TRUE(Near(At(image, Screen({0.25f, 0, 0})), c.top, 4)) << c.red << " vs " << c.blue;
    world.DestroyImmediate(red.gameObject());
    world.DestroyImmediate(blue.gameObject());
  }
}

TEST_F(SpriteRender, SpritesOfDifferentPicturesShareTheAtlasAndOneDrawCall) {
  for (int i = 0; i < 300; ++i)
    Sprite(i % 2 ? "red" : "blue", {-4 + (i % 30) * 0.3f, -3 + (i / 30) * 0.6f, 0}, i % 7);
  presenter->Capture();
  EXPECT_EQ(presenter->stats().sprites, 300);
  EXPECT_EQ(presenter->stats().drawCalls, 1);
}

TEST_F(SpriteRender, TurnedAndFlippedSpriteKeepsWhatShowsNearItsCorners) {
  // The picture turns and mirrors with the sprite.
  for (bool flip : {false, true}) {
    auto& s = Sprite("corner", {0, 0, 0});
    s.flipX = flip;
    s.transform().SetLocalScale({3, 3, 1});
    s.transform().SetLocalEulerAngles({0, 0, 30});
    const Image image = presenter->Capture();
    // The block's centre, 6/32 of the picture from its left and top edges.
    const float f = 0.5f - 6.0f / 32;
    const Vec3 block = s.transform().TransformPoint({flip ? f : -f, f, 0});
    const Vec3 mirrored = s.transform().TransformPoint({flip ? -f : f, f, 0});
    EXPECT_TRUE(Near(At(image, Screen(block)), {0, 255, 0, 255}, 8)) << "flipped " << flip;
    EXPECT_TRUE(Near(At(image, Screen(mirrored)), {0, 0, 0, 255}, 4)) << "flipped " << flip;
    world.DestroyImmediate(s.gameObject());
  }
}

TEST_F(SpriteRender, MissingPictureIsAPlainRectangleInTheSpriteColour) {
  Sprite("no_such_picture", {0, 0, 0}).color = {0, 1, 0, 1};
  const Image image = presenter->Capture();
  EXPECT_TRUE(Near(At(image, Screen({0, 0, 0})), {0, 255, 0, 255}, 4));
}

TEST_F(SpriteRender, CameraCullingMaskLeavesOtherLayersOut) {
  auto& s = Sprite("red", {0, 0, 0});
  s.gameObject().SetLayer(5);
  camera->cullingMask = ~(1u << 5);
  const Image image = presenter->Capture();
  EXPECT_TRUE(Near(At(image, Screen({0, 0, 0})), {0, 0, 0, 255}, 4));
}

// The sample fish template, through the fish scene's own camera settings.
class FishRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (!presenter) return;
    world.templates().LoadDirectory(testing::SamplePatch() / "templates");
    camera = &AddCamera(3.75f);  // the fish scene's
  }
  Camera* camera = nullptr;
};

TEST_F(FishRender, FishSpriteShowsItsColourInsideItsBounds) {
  // Drawn before its first frame: a fish without a path leaves on its first frame.
  GameObject& fish = world.Instantiate("FishSmall");
  fish.transform().SetPosition({1.5f, -1, 0});
  const Image image = presenter->Capture();
  // The small fish is orange: strong red, some green, little blue (above
  // its white stripe, below its eyes).
  const Rgba body = At(image, Vec2(camera->WorldToScreenPoint({1.5f, -0.85f, 0})));
  EXPECT_GT(body.r, 200);
  EXPECT_GT(body.g, 90);
  EXPECT_LT(body.b, 120);
  // Outside its bounds, the camera's background.
  const Rgba beside = At(image, Vec2(camera->WorldToScreenPoint({2.5f, -1, 0})));
  const Color bg = camera->backgroundColor;
  EXPECT_TRUE(Near(beside,
                   {static_cast<std::uint8_t>(bg.r * 255), static_cast<std::uint8_t>(bg.g * 255),
                    static_cast<std::uint8_t>(bg.b * 255), 255},
                   3));
}

}  // namespace
}  // namespace gh::present
