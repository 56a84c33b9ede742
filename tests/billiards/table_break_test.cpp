// Whole shots on the standard table: a break in local physics, and a shot
// replayed from the server's key frames, each to the moment every ball stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "billiards/object_ball.h"
#include "platform/audio/audio_system.h"
#include "table_harness.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;

class TableShotTest : public ::testing::Test {
 protected:
  TableShotTest() : harness(testing::MakeStandardTable(world)) {
    SoundManager::GetInstance(world).SetSoundEnable(true);
    world.Tick(1.0 / 60);
  }
  ~TableShotTest() override { SoundManager::PurgeInstance(); }

  // Frames until every ball stands, at most `seconds` of them.
  double RunShot(double seconds) {
    int frame = 0;
    for (; frame < seconds * 60 && !harness.isBallsStanding; ++frame) world.Tick(1.0 / 60);
    return frame / 60.0;
  }
  size_t Plays(const char* clip) {
    return gh::AudioSystem::Of(world).silent()->PlaysOf(clip).size();
  }
  // Every ball still on the table rests on the bed inside the cushions.
  void ExpectAllOnTheTable() {
    for (BallBase* ball : AllBalls()) {
      if (ball->BallIsPotted()) continue;
      Vec3 p = ball->transform().position();
      EXPECT_LE(std::abs(p.x), 13.25f - 0.49f) << "ball " << ball->BallId();
      EXPECT_LE(std::abs(p.z), 26.5f - 0.49f) << "ball " << ball->BallId();
      EXPECT_NEAR(p.y, 0, 1e-3) << "ball " << ball->BallId();
      EXPECT_TRUE(ball->BallIsStanding()) << "ball " << ball->BallId();
    }
  }
  std::vector<BallBase*> AllBalls() {
    std::vector<BallBase*> all{harness.balls->cueBall};
    for (ObjectBall* b : harness.balls->objectBalls) all.push_back(b);
    return all;
  }

  gh::World world;
  testing::TableHarness& harness;
};

TEST_F(TableShotTest, ABreakInLocalPhysicsComesToRestWithBallsPotted) {
  ASSERT_TRUE(harness.Shoot(-0.5f, 1.0f, CueState::Break));
  double seconds = RunShot(60);
  ASSERT_TRUE(harness.isBallsStanding) << "still moving after " << seconds << " s";
  EXPECT_EQ(harness.allStandReports, 1);
  EXPECT_EQ(harness.firstTouches, std::vector<int>{1});  // the apex ball, as predicted
  ASSERT_EQ(harness.breakVelocities.size(), 1u);
  // Half the strike's 100, decayed like the ball's speed on its way to the rack.
  EXPECT_GT(glm::length(harness.breakVelocities[0]), 40);
  EXPECT_LE(glm::length(harness.breakVelocities[0]), 50);
  EXPECT_FALSE(harness.potted.empty());
  for (int id : harness.potted) {
    BallBase* ball =
        id == 0 ? static_cast<BallBase*>(harness.balls->cueBall) : harness.balls->GetObjectBall(id);
    EXPECT_TRUE(ball->BallIsPotted());
    EXPECT_FALSE(ball->gameObject().activeSelf());
  }
  ExpectAllOnTheTable();
  EXPECT_GT(harness.railHits.size(), 5u);
  EXPECT_GT(Plays("hit_ball_1") + Plays("hit_ball_2"), 3u);
  EXPECT_GE(Plays("hit_rail"), 3u);
  EXPECT_EQ(Plays("pot"), harness.potted.size());
  EXPECT_EQ(harness.missingPocketWarnings, 0);
}

TEST_F(TableShotTest, AReplayedShotSoundsItsContactsAndPotsTheBallItsFramesDropInAPocket) {
  harness.enablePhysics = false;
  ObjectBall& one = *harness.balls->GetObjectBall(1);
  ObjectBall& two = *harness.balls->GetObjectBall(2);
  one.ResetWithPosition({4, 0, -8});
  two.ResetWithPosition({-4, 0, 5});
  // time, x, z, vx, vz, angular, rotation, damping (3), acc (2), acc damping, pocket, hit ball, hit
  // rail Ball 1 runs into the right rail, leaves along it and drops into the right side pocket (5).
  one.AddMoveState(0.00f, 4, -8, 8.75f, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  one.AddMoveState(1.00f, 12.75f, -8, 8.75f, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, true);
  one.AddMoveState(1.02f, 12.69f, -7.92f, -0.2f, 6, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  one.AddMoveState(2.10f, 12.47f, -1.44f, -0.2f, 6, 0, 0, 0, 0, 0, 0, 0, 5, false, false);
  // Ball 2 hits something and comes back to a stop.
  two.AddMoveState(0.00f, -4, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  two.AddMoveState(0.50f, -1.5f, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, false);
  two.AddMoveState(0.52f, -1.6f, 5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  two.AddMoveState(1.00f, -4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  harness.isBallsStanding = false;
  harness.balls->ResetMoveState(false);

  double seconds = RunShot(20);
  ASSERT_TRUE(harness.isBallsStanding) << "still moving after " << seconds << " s";
  EXPECT_EQ(harness.potted, std::vector<int>{1});
  EXPECT_FALSE(harness.fakePotCalls.empty());
  EXPECT_EQ(harness.fakePotCalls.front(), 5);
  // The key frame's rail contact sounds where the frame after it is (then the pocket's walls may
  // too).
  auto rails = gh::AudioSystem::Of(world).silent()->PlaysOf("hit_rail");
  ASSERT_GE(rails.size(), 1u);
  EXPECT_LT(glm::distance(rails[0].position, Vec3(12.69f, 0, -7.92f)), 1e-4f);
  EXPECT_NEAR(rails[0].volume, 6.0f / 45, 1e-3);  // |v| of the frame after it over 45
  EXPECT_EQ(Plays("hit_ball_1") + Plays("hit_ball_2"), 1u);
  EXPECT_EQ(Plays("pot"), 1u);
  EXPECT_NEAR(two.transform().position().x, -4, 0.05f);
  EXPECT_NEAR(two.transform().position().z, 5, 1e-4);
  EXPECT_TRUE(two.thisRigidbody->isKinematic());  // replayed balls never left the key frames
  ExpectAllOnTheTable();
}

// Strikes from the home spot at full power, every 15 degrees, as a break and
// as a normal shot: balls that bounce out of a pocket (at -45 the cue ball
// leaves the left side pocket toward the rack) come back onto the table
// plane instead of flying off it, and every shot comes to rest.
TEST(TableShots, FullPowerShotsKeepEveryBallInsideTheTableAndComeToRest) {
  for (CueState state : {CueState::Normal, CueState::Break}) {
    for (int aim = -180; aim < 180; aim += 15) {
      SCOPED_TRACE(::testing::Message() << "aim " << aim << ", state " << static_cast<int>(state));
      gh::World world;
      testing::TableHarness& harness = testing::MakeStandardTable(world);
      world.Tick(1.0 / 60);
      harness.Shoot(static_cast<float>(aim), 1.0f, state);
      std::vector<BallBase*> all{harness.balls->cueBall};
      for (ObjectBall* ball : harness.balls->objectBalls) all.push_back(ball);
      float highest = -1;  // no ball ever leaves the table plane upward
      for (int frame = 0; frame < 15 * 60 && !harness.isBallsStanding; ++frame) {
        world.Tick(1.0 / 60);
        for (BallBase* ball : all)
          if (ball->gameObject().activeSelf())
            highest = std::max(highest, ball->transform().position().y);
      }
      EXPECT_TRUE(harness.isBallsStanding);
      EXPECT_LE(highest, 1e-4f);
      for (BallBase* ball : all) {
        if (ball->BallIsPotted()) continue;
        // On the bed, or resting on a pocket's lip: within the rails' outer edges, never above
        // the table plane.
        const Vec3 p = ball->transform().position();
        EXPECT_LT(std::abs(p.x), 14.75f) << "ball " << ball->BallId();
        EXPECT_LT(std::abs(p.z), 28.0f) << "ball " << ball->BallId();
        EXPECT_LE(p.y, 1e-4f) << "ball " << ball->BallId();
        EXPECT_GT(p.y, -0.5f) << "ball " << ball->BallId();
      }
      // A reset puts every ball back on the table plane, frozen in Y.
      harness.balls->ResetAllBallsPosition();
      for (BallBase* ball : all) EXPECT_TRUE(ball->OnTablePlane()) << "ball " << ball->BallId();
      SoundManager::PurgeInstance();
    }
  }
}

TEST_F(TableShotTest, ABallThatFallsOffTheTableIsPotted) {
  ObjectBall& three = *harness.balls->GetObjectBall(3);
  three.ResetWithPosition({16, 0, 0});  // between the right rail and the outer bound
  three.ReleaseFromTablePlane();
  harness.isBallsStanding = false;
  three.SetBallIsStanding(false);
  RunShot(10);
  EXPECT_EQ(harness.potted, std::vector<int>{3});
  EXPECT_FALSE(three.gameObject().activeSelf());
  EXPECT_EQ(Plays("pot"), 0u);  // not a pocket: no drop sound
}

}  // namespace
}  // namespace Game::Billiards
