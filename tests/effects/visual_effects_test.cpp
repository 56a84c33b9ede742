// The visual-effect behaviours on a world whose render device records what
// they ask for.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/shadow_render.h"
#include "effects/small_behaviours.h"
#include "effects/uv_animation.h"
#include "platform/engine/world.h"
#include "platform/math/animation_curve.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"

namespace {

// Ticks a world at 1/60 s and reads back what the effect components set on cameras, textures,
// materials and transforms. ShadowRender sets up a second camera that draws one layer mask into a
// texture, and shows that texture on a quad. The scrolling and render queue components write to
// the renderer's own material, so the shared one must come out unchanged. Several values are
// applied only at wake or on a frame, which makes the order of setting fields, activating and
// ticking matter. The curve that shapes a timed scroll is also tested alone, without a world.
class EffectsTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }
  gh::World world;
};

TEST_F(EffectsTest, ShadowTextureCoversTheScreenWithRoomForTheOffset) {
  // The offset is a hundredth of the screen on each axis: 23.4 of 2340 and -10.8 of 1080.
  EXPECT_NEAR(Game::ShadowRender::AreaFactor({23.4f, -10.8f}, 2340, 1080), 1.22f, 1e-5);
  gh::Vec2 size = Game::ShadowRender::TextureSize(1.22f, 2340, 1080);
  // 2340 * 1.22 is 2854.8, over the 2048 limit, so both sides are divided by 1.39395 and the
  // aspect ratio is kept.
  EXPECT_NEAR(size.x, 2048, 1e-2);
  EXPECT_EQ(static_cast<int>(size.y), 945);  // 1317.6 scaled down by 1.39395

  // Set before the first tick, because ShadowRender builds nothing while the screen has no size.
  world.application().screen = {2340, 1080, 320};
  auto& cameraObject = world.CreateGameObject("MainCamera");
  auto& main = cameraObject.AddComponent<gh::Camera>();
  main.orthographic = true;
  main.orthographicSize = 5;
  cameraObject.transform().SetPosition({1, 2, -10});
  auto& quad = world.CreateGameObject("ShadowQuad");
  quad.AddComponent<gh::MeshFilter>();
  auto& renderer = quad.AddComponent<gh::MeshRenderer>();
  auto& shadow = world.CreateGameObject("Shadow").AddComponent<Game::ShadowRender>();
  shadow.Renderer = &renderer;
  shadow.ReplaceShader = "Shadow/Flat";
  shadow.ShadowMask = 1u << 9;
  shadow.Offset = {23.4f, -10.8f};
  shadow.MainCamera = &main;
  // The camera, the texture and the quad's placement all have to be ready after this one frame.
  Frames(1);

  gh::Camera* light = shadow.lightCamera();
  ASSERT_NE(light, nullptr);
  ASSERT_TRUE(shadow.texture());
  EXPECT_EQ(shadow.texture()->width(), 2048);
  EXPECT_EQ(shadow.texture()->height(), 945);
  EXPECT_EQ(shadow.texture()->antiAliasing, 4);
  EXPECT_TRUE(shadow.texture()->created());
  EXPECT_EQ(light->targetTexture, shadow.texture());
  EXPECT_TRUE(light->orthographic);
  EXPECT_EQ(light->clearFlags, gh::CameraClearFlags::SolidColor);
  // Clears to zero alpha, so texels where no masked object is drawn stay transparent.
  EXPECT_EQ(light->backgroundColor, (gh::Color{0, 0, 0, 0}));
  EXPECT_EQ(light->cullingMask, 1u << 9);
  EXPECT_EQ(light->replacementShader(), "Shadow/Flat");
  EXPECT_EQ(light->replacementTag(), "RenderType");
  // The view grows by the same factor as the texture: half height 5 becomes 6.1.
  EXPECT_NEAR(light->orthographicSize, 1.22f * 5, 1e-5);
  EXPECT_EQ(light->transform().position(), gh::Vec3(1, 2, -10));
  EXPECT_EQ(renderer.material()->mainTexture(), shadow.texture()->name());
  // The pixel offset turns into a fraction of the screen, sign kept: 23.4 / 2340 = 0.01.
  EXPECT_NEAR(renderer.material()->mainTextureOffset().x, 0.01f, 1e-6);
  EXPECT_NEAR(renderer.material()->mainTextureOffset().y, -0.01f, 1e-6);
  // The quad fills the enlarged view: 2 * 6.1 = 12.2 high, and 12.2 * 2340 / 1080, about 26.4,
  // wide.
  EXPECT_NEAR(quad.transform().localScale().x, 2 * 1.22f * 5 * 2340 / 1080.0f, 1e-3);
  EXPECT_NEAR(quad.transform().localScale().y, 2 * 1.22f * 5, 1e-4);
  EXPECT_EQ(light->pixelWidth(), 2048);  // it draws into its texture
}

TEST_F(EffectsTest, ShadowRenderWithoutAScreenOrARendererDoesNothing) {
  world.application().screen = {0, 0, 320};
  auto& shadow = world.CreateGameObject("Shadow").AddComponent<Game::ShadowRender>();
  auto& quad = world.CreateGameObject("Quad").AddComponent<gh::MeshRenderer>();
  shadow.Renderer = &quad;
  auto& bare = world.CreateGameObject("Bare").AddComponent<Game::ShadowRender>();
  // This frame has a renderer but no screen size; the next one gives the bare component a screen
  // but it has no renderer.
  Frames(1);
  EXPECT_EQ(shadow.lightCamera(), nullptr);
  world.application().screen = {800, 600, 320};
  Frames(1);
  EXPECT_EQ(bare.lightCamera(), nullptr);
  // Counted after both frames, so the first component must not have created anything either once
  // the screen got a size.
  EXPECT_EQ(gh::RenderDevice::Of(world).recording()->created.size(), 0u);
}

TEST_F(EffectsTest, UvAnimationScrollsBySpeedOrByItsCurve) {
  auto& object = world.CreateGameObject("Sea");
  object.AddComponent<gh::MeshFilter>();
  auto& renderer = object.AddComponent<gh::MeshRenderer>();
  auto& uv = object.AddComponent<DeemoUvAnimation>();
  uv.fScrollSpeedX = 0.5f;
  uv.fStartOffsetY = 0.25f;
  Frames(60);
  EXPECT_NEAR(renderer.material()->mainTextureOffset().x, 0.5f, 1e-3);  // 0.5 per second
  // Y has a start offset but no speed, so it stays at 0.25.
  EXPECT_NEAR(renderer.material()->mainTextureOffset().y, 0.25f, 1e-6);

  uv.SetIsEnable(false);
  Frames(2);
  EXPECT_FALSE(uv.enabled());
  const float stopped = renderer.material()->mainTextureOffset().x;
  uv.SetIsEnable(true);
  EXPECT_TRUE(uv.enabled());

  // A duration: speed × curve(game time / duration) every frame.
  uv.fDurationTime = 10;
  // Drops what the first second scrolled, leaving speed times curve as the whole expected offset.
  uv.offsetX = 0;
  // Called directly, without a tick, so game time is the same here and in the expected value
  // below: 62 frames, about 1.03 s, or 0.103 of the duration.
  uv.UpdateFrame();
  const float k = uv.scrollCurve.Evaluate(static_cast<float>(world.time().time) / 10);
  EXPECT_NEAR(renderer.material()->mainTextureOffset().x, 0.5f * k, 1e-5);
  uv.fDurationTime = -1;
  uv.UpdateFrame();  // logged, and the texture stays
  EXPECT_NEAR(renderer.material()->mainTextureOffset().x, 0.5f * k, 1e-5);
  (void)stopped;
}

TEST_F(EffectsTest, TilingAtWakeAndRenderQueueAtTheFirstFrame) {
  auto& object = world.CreateGameObject("Sea");
  // Kept inactive while the fields are filled in, since the tiling is read at wake and would
  // otherwise be taken before it is set.
  object.SetActive(false);
  object.AddComponent<gh::MeshFilter>();
  auto& renderer = object.AddComponent<gh::MeshRenderer>();
  auto shared = std::make_shared<gh::Material>("Sprites/Default", "SeaShared");
  renderer.SetSharedMaterial(shared);
  auto& uv = object.AddComponent<DeemoUvAnimation>();
  uv.fTilingX = 2, uv.fTilingY = 3;
  auto& queue = object.AddComponent<RendererQueueEdit>();
  queue.RenderQueue = 3100;
  object.SetActive(true);  // wakes: the tiling is set
  EXPECT_EQ(renderer.material()->mainTextureScale(), gh::Vec2(2, 3));
  // The queue still has its default here: waking applies the tiling but not the queue.
  EXPECT_EQ(renderer.material()->renderQueue(), gh::RenderQueue::Geometry);
  Frames(1);  // first frame: the render queue
  EXPECT_EQ(renderer.material()->renderQueue(), 3100);
  EXPECT_EQ(shared->renderQueue(), gh::RenderQueue::Geometry);  // the shared material is left alone
  EXPECT_EQ(shared->mainTextureScale(), gh::Vec2(1, 1));
}

TEST(AnimationCurve, HermiteBetweenKeysAndHeldOutside) {
  gh::AnimationCurve line = gh::AnimationCurve::Linear(0, 0, 1, 1);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_NEAR(line.Evaluate(t), t, 1e-6);
  // Outside the keys the nearest end value holds: 0 before the first, 1 after the last.
  EXPECT_EQ(line.Evaluate(-1), 0);
  EXPECT_EQ(line.Evaluate(2), 1);
  // NaN fails every comparison, so neither range check would catch it; the result must still be a
  // plain 0.
  EXPECT_EQ(line.Evaluate(std::nanf("")), 0);

  // Each key is a time and a value, optionally with two more numbers. The keys are given out of
  // order on purpose, since evaluating relies on them being sorted.
  auto curve = gh::AnimationCurve::FromJson(
      nlohmann::json::parse(R"({"keys": [[1, 2], [0, 0], [2, 0, 0, 0]]})"));
  ASSERT_EQ(curve.length(), 3);
  EXPECT_EQ(curve.keys()[0].time, 0);  // sorted by time
  EXPECT_NEAR(curve.Evaluate(1), 2, 1e-6);
  // Halfway down from 2 at time 1 to 0 at time 2.
  EXPECT_GT(curve.Evaluate(1.5f), 0);
  // No keys, a key without a value, a value that is not a number, and a missing key list. Each
  // must surface as invalid_argument, which the JSON library's own exceptions do not derive from.
  for (const char* bad : {R"({"keys": []})", R"({"keys": [[0]]})", R"([[0, "a"]])", R"({})"})
    EXPECT_THROW(gh::AnimationCurve::FromJson(nlohmann::json::parse(bad)), std::invalid_argument)
        << bad;
}

}  // namespace
