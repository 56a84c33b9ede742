// The 3D scene drawn for real: the sample billiards table through its own
// camera, and lines and meshes of a small scene, checked at the pixels where
// the camera projects them.
#include <gtest/gtest.h>

#include "billiards/billiards_game.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"
#include "render_fixture.h"

namespace gh::present {
namespace {

using testing::Near;
using testing::RenderTest;

// At the runner's default screen size: the guide lines are a few pixels wide there.
class BilliardsRender : public RenderTest {
 protected:
  BilliardsRender() : RenderTest(1280, 720) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (!presenter) return;
    world.templates().LoadDirectory(testing::SamplePatch() / "templates");
    game = world.Instantiate("BilliardsGame")
               .transform()
               .Find("Game")
               ->gameObject()
               .GetComponent<Game::Billiards::BilliardsGame>();
    ASSERT_NE(game, nullptr);
    Tick();
    game->ResetGame();
    Vec3 cueBall;
    game->SetTurn("default", Game::Billiards::CueState::Normal, cueBall);
    Tick(90);  // the camera settles behind the cue ball, the cue flies in
  }

  Vec2 Screen(const Vec3& world) const {
    return Vec2(Camera::Main(const_cast<World&>(this->world))->WorldToScreenPoint(world));
  }
  Vec3 BallPosition(const char* name) {
    return world.Find(std::string("BilliardsGame/Table/Balls/") + name)->transform().position();
  }

  Game::Billiards::BilliardsGame* game = nullptr;
};

TEST_F(BilliardsRender, CueBallIsWhiteWhereTheCameraProjectsIt) {
  const Image image = presenter->Capture();
  const Vec2 p = Screen(BallPosition("CueBall"));
  ASSERT_TRUE(p.x > 0 && p.x < kWidth && p.y > 0 && p.y < kHeight) << p.x << ", " << p.y;
  EXPECT_TRUE(Near(At(image, p), {235, 235, 235, 255}, 40));
  // Beside it, the felt.
  const Vec2 felt = Screen(BallPosition("CueBall") + Vec3(3, -0.5f, 0));
  const Rgba f = At(image, felt);
  EXPECT_GT(f.g, f.r + 40);
  EXPECT_GT(f.g, f.b + 40);
  EXPECT_GT(presenter->stats().meshes, 20);  // table, cushions, frame, 16 balls, cue
}

TEST_F(BilliardsRender, GuideLineRunsFromTheCueBallToTheTarget) {
  game->SetAim(game->AimToTarget(1), false);
  Tick();
  const Image image = presenter->Capture();
  const Vec3 from = BallPosition("CueBall"), to = BallPosition("Ball1");
  // Along the main line the guide's white shows over the green felt; off it, felt.
  for (float t : {0.35f, 0.5f, 0.65f}) {
    const Vec2 on = Screen(from + (to - from) * t);
    EXPECT_TRUE(Near(BrightestNear(image, on, 2), {230, 230, 230, 255}, 60)) << "at t = " << t;
    const Vec2 off = Screen(from + (to - from) * t + Vec3(2.5f, 0, 0));
    const Rgba o = At(image, off);
    EXPECT_GT(o.g, o.r + 40) << "off the line at t = " << t;
  }
}

class SmallSceneRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (!presenter) return;
    camera = &AddCamera();
  }
  Vec2 Screen(const Vec3& p) const { return Vec2(camera->WorldToScreenPoint(p)); }
  Camera* camera = nullptr;
};

TEST_F(SmallSceneRender, LineIsDrawnBetweenItsPointsInItsColour) {
  auto& line = world.CreateGameObject("Line").AddComponent<LineRenderer>();
  line.SetPositions({{-3, -1, 0}, {3, 1, 0}});
  line.startWidth = line.endWidth = 0.3f;
  line.startColor = line.endColor = {1, 0, 0, 1};
  const Image image = presenter->Capture();
  EXPECT_TRUE(Near(At(image, Screen({0, 0, 0})), {255, 0, 0, 255}, 10));
  EXPECT_TRUE(Near(At(image, Screen({-1.5f, -0.5f, 0})), {255, 0, 0, 255}, 10));
  EXPECT_TRUE(Near(At(image, Screen({0, 1.5f, 0})), {0, 0, 0, 255}, 10));
  EXPECT_TRUE(Near(At(image, Screen({4, 1.3f, 0})), {0, 0, 0, 255}, 10));  // past its end
}

TEST_F(SmallSceneRender, OpaqueMeshHidesWhatIsBehindItAndLightFallsFromAbove) {
  auto& assets = RenderAssets::Of(world);
  auto make = [&](const char* name, Vec3 at, Color colour, Vec3 scale) {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(scale);
    o.AddComponent<MeshFilter>().SetSharedMesh(assets.GetMesh("Sphere"));
    auto material = std::make_shared<Material>("Standard", name);
    material->SetColor(colour);
    o.AddComponent<MeshRenderer>().SetSharedMaterial(material);
  };
  make("Near", {0, 0, 0}, {0, 0, 1, 1}, Vec3(3));
  make("Far", {0, 0, 5}, {1, 0, 0, 1}, Vec3(8));  // drawn later, behind
  const Image image = presenter->Capture();
  const Rgba centre = At(image, Screen({0, 0, -1.5f}));
  EXPECT_GT(centre.b, 100);
  EXPECT_LT(centre.r, 40);
  // The key light comes from above: the top of the near ball is brighter
  // than its bottom.
  const Rgba top = At(image, Screen({0, 1.2f, -0.9f}));
  const Rgba bottom = At(image, Screen({0, -1.2f, -0.9f}));
  EXPECT_GT(top.b, bottom.b + 20);
}

}  // namespace
}  // namespace gh::present
