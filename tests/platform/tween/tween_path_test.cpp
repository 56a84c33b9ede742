// Path tweens and the rotate modes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/world.h"

namespace gh::tween_path_test {
namespace {

constexpr double kFrame = 1.0 / 60;

void RunFor(World& world, double seconds) {
  int frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames; ++i) world.Tick(kFrame);
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(TweenPath, LinearPathsKeepAnEvenSpeedAlongTheirChords) {
  World world;
  Transform& t = world.CreateGameObject().transform();
  // Chords of 1 and 3: a quarter of the time reaches the first corner.
  world.tweens()
      .Path(t, {{1, 0, 0}, {1, 3, 0}}, 1.0f, PathType::Linear, PathMode::Sidescroller2D)
      .SetEase(Ease::Linear);
  RunFor(world, 0.2);
  ExpectNear(t.position(), {0.8f, 0, 0});
  EXPECT_NEAR(t.eulerAngles().z, 0, 1e-2);  // facing +x
  RunFor(world, 0.3);
  ExpectNear(t.position(), {1, 1, 0});
  EXPECT_NEAR(t.eulerAngles().z, 90, 1e-2);  // facing +y
  RunFor(world, 0.5);
  ExpectNear(t.position(), {1, 3, 0});
  EXPECT_NEAR(t.eulerAngles().z, 90, 1e-2);  // at the end, the way it came
}

TEST(TweenPath, CatmullRomPassesThroughEveryWaypointAndTopDownFacesAlongIt) {
  World world;
  Transform& t = world.CreateGameObject().transform();
  t.SetPosition({0, 0, 0});
  world.tweens()
      .Path(t, {{2, 0, 2}, {4, 0, 0}}, 1.0f, PathType::CatmullRom, PathMode::TopDown2D)
      .SetEase(Ease::Linear);
  RunFor(world, 0.5);  // equal chords: the middle waypoint at half time
  ExpectNear(t.position(), {2, 0, 2});
  EXPECT_NEAR(t.eulerAngles().y, 90, 1.0);  // turned about y toward +x at the crest
  EXPECT_LT(t.position().y, 1e-3);
  RunFor(world, 0.5);
  ExpectNear(t.position(), {4, 0, 0});
}

TEST(TweenPath, ADestroyedObjectOrNoWaypointsEndQuietly) {
  World world;
  GameObject& go = world.CreateGameObject();
  go.transform().SetPosition({1, 2, 3});
  world.tweens().Path(go.transform(), {}, 0.5f);
  RunFor(world, 0.6);
  ExpectNear(go.transform().position(), {1, 2, 3});
  world.tweens().Path(go.transform(), {{5, 5, 5}}, 1.0f);
  world.Tick(kFrame);
  world.Destroy(go);
  RunFor(world, 1.1);
  EXPECT_EQ(world.tweens().Count(), 0u);
}

TEST(TweenRotate, ModesReachTheirAnglesTheirOwnWay) {
  struct Case {
    RotateMode mode;
    Vec3 start, to;
    Vec3 halfway;  // Euler angles at half time
  };
  const Case cases[] = {
      // The shortest way: a full turn is no turn.
      {RotateMode::Fast, {0, 0, 0}, {0, 0, 360}, {0, 0, 0}},
      // The angles themselves: half a full turn at half time.
      {RotateMode::FastBeyond360, {0, 0, 0}, {0, 0, 360}, {0, 0, 180}},
      // Added to the start about the world's or the object's axes.
      {RotateMode::WorldAxisAdd, {0, 90, 0}, {0, 90, 0}, {0, 135, 0}},
      {RotateMode::LocalAxisAdd, {0, 0, 30}, {0, 0, 60}, {0, 0, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    World world;
    Transform& t = world.CreateGameObject().transform();
    t.SetEulerAngles(c.start);
    world.tweens().Rotate(t, c.to, 1.0f, c.mode).SetEase(Ease::Linear);
    RunFor(world, 0.5);
    const Quat expected = math::Euler(c.halfway);
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), expected)), 1.0f, 1e-4f)
        << t.eulerAngles().x << " " << t.eulerAngles().y << " " << t.eulerAngles().z;
  }
}

}  // namespace
}  // namespace gh::tween_path_test
