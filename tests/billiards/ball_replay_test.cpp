// Key frame replay: the fixed-step integrator against values worked out by
// hand, key frame advance, contact sounds of passed frames, fake potting.
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "billiards/object_ball.h"
#include "platform/audio/audio_system.h"
#include "table_harness.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;

class BallReplayTest : public ::testing::Test {
 protected:
  BallReplayTest() : harness(testing::MakeStandardTable(world)) {
    harness.enablePhysics = false;
    ball = harness.balls->GetObjectBall(1);
    SoundManager::GetInstance(world).SetSoundEnable(true);
  }
  ~BallReplayTest() override { SoundManager::PurgeInstance(); }

  size_t Plays(const char* clip) {
    return gh::AudioSystem::Of(world).silent()->PlaysOf(clip).size();
  }
  size_t BallHitPlays() { return Plays("hit_ball_1") + Plays("hit_ball_2"); }

  gh::World world;
  testing::TableHarness& harness;
  ObjectBall* ball = nullptr;
};

TEST_F(BallReplayTest, IntegratorMatchesHandWorkedSteps) {
  ball->ResetMoveState(false);
  BallMoveStateData start;
  start.time = 1;
  start.velocity = {10, 0, 0};
  start.accVelocity = {1, 0, 0};
  start.angularVelocity = 90;
  start.linearDamping = 1;   // fL = 1 / 1.02
  start.angularDamping = 2;  // fA = 1 / 1.04
  start.accDamping = 5;      // fC = 1 / 1.1
  ball->ResetBallWithMoveState(start);
  BallMoveStateData target;
  target.position = {50, 0, 0};

  // 0.05 s: two steps of 0.02 (v = (v + a) fL, p += v h, each with the new v), half a step shown.
  ball->CalculateMoveState(target, 0.05f);
  EXPECT_NEAR(ball->stateMoveVelocity.x, 11.4641222f, 1e-4);
  EXPECT_NEAR(ball->stateMoveAccVelocity.x, 0.8264463f, 1e-5);
  EXPECT_NEAR(ball->stateMoveAngular, 83.2100592f, 1e-3);
  EXPECT_NEAR(ball->stateMovePosition.x, 0.4449687f, 1e-5);
  EXPECT_NEAR(ball->stateMoveRotation, 3.3949704f, 1e-4);
  EXPECT_NEAR(ball->moveStateUpdateTime, 0.01f, 1e-6);
  EXPECT_NEAR(ball->stateMovePositionLerp.x, 0.5596099f, 1e-5);
  EXPECT_NEAR(ball->stateMoveRotationLerp, 4.2270710f, 1e-4);
  EXPECT_NEAR(ball->lastUpdatedTime, 1.05f, 1e-6);

  ball->SyncMoveState();
  EXPECT_NEAR(ball->transform().position().x, 0.5596099f, 1e-5);
  EXPECT_FLOAT_EQ(ball->stateMoveRotationUpdated, ball->stateMoveRotationLerp);

  // The carried 0.01 and 0.015 more: one step, a quarter step shown.
  ball->CalculateMoveState(target, 0.015f);
  EXPECT_NEAR(ball->stateMovePosition.x, 0.6859603f, 1e-5);
  EXPECT_NEAR(ball->stateMoveVelocity.x, 12.0495769f, 1e-4);
  EXPECT_NEAR(ball->moveStateUpdateTime, 0.005f, 1e-6);
  EXPECT_NEAR(ball->stateMovePositionLerp.x, 0.7462081f, 1e-5);
  EXPECT_NEAR(ball->stateMoveRotationLerp, 5.3952122f, 1e-4);

  // A target the shown position has passed along the travel: shown exactly there.
  target.position = {0.7f, 0, 0.1f};
  ball->CalculateMoveState(target, 0);
  EXPECT_EQ(ball->stateMovePositionLerp, target.position);
}

TEST_F(BallReplayTest, KeyFramesAdvanceOnlyPastTheirTimeWithOneSoundPerPassedFrame) {
  ball->ResetWithPosition({0, 0, 0});
  ball->ResetMoveState(false);
  // time, x, z, vx, vz, angular, rotation, damping (3), acc (2), acc damping, pocket, hit ball, hit
  // rail
  ball->AddMoveState(0.0f, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  ball->AddMoveState(0.1f, 1, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, false);  // hit, reversed next
  ball->AddMoveState(0.2f, 0.5f, 0, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, false,
                     true);  // rail, reversed next
  ball->AddMoveState(0.3f, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, true,
                     false);  // hit, not reversed: silent
  ball->AddMoveState(0.4f, 0.5f, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  ball->ResetMoveState(false);  // keeps what is queued
  EXPECT_EQ(ball->_moveStateDatas.size(), 5u);

  ball->UpdateState(0);  // moveTime equals the first frame's time: no advance
  ASSERT_TRUE(ball->currentMoveState);
  EXPECT_EQ(ball->currentMoveState->time, 0);
  EXPECT_FALSE(ball->BallIsStanding());

  ball->UpdateState(0.35f);  // passes four frames in one call
  ASSERT_TRUE(ball->currentMoveState);
  EXPECT_FLOAT_EQ(ball->currentMoveState->time, 0.4f);
  EXPECT_EQ(BallHitPlays(), 1u);
  EXPECT_EQ(Plays("hit_rail"), 1u);
  // From the frame at 0.3 (x 0, v 5): two steps and half a step.
  EXPECT_NEAR(ball->transform().position().x, 0.25f, 1e-5);

  ball->UpdateState(0.2f);  // the queue runs dry: standing where last shown
  EXPECT_FALSE(ball->currentMoveState);
  EXPECT_TRUE(ball->BallIsStanding());
  EXPECT_NEAR(ball->transform().position().x, 0.25f, 1e-5);
}

TEST_F(BallReplayTest, APotFrameHandsTheBallToThePhysicsEngine) {
  ball->ResetWithPosition({0, 0, 0});
  ball->ResetMoveState(false);
  ASSERT_TRUE(ball->thisRigidbody->isKinematic());
  ball->AddMoveState(0.0f, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false);
  ball->AddMoveState(0.1f, 0.4f, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, false,
                     false);  // pocket 0: not a pot
  ball->AddMoveState(0.2f, 0.8f, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, false, false);
  ball->UpdateState(0.15f);
  EXPECT_TRUE(harness.fakePotCalls.empty());
  ball->UpdateState(0.1f);
  EXPECT_TRUE(ball->isLocalMoving);
  EXPECT_FALSE(ball->currentMoveState);
  EXPECT_FALSE(ball->thisRigidbody->isKinematic());
  EXPECT_EQ(ball->stateFakePottedPacketId, 5);
  EXPECT_EQ(ball->thisRigidbody->velocity(), Vec3(4, 0, 0));
  EXPECT_EQ(harness.fakePotCalls, std::vector<int>{5});

  ball->FixedUpdatePhysics();  // and again after each physics step
  EXPECT_EQ(harness.fakePotCalls.size(), 2u);
  ball->PrePot();
  ball->FixedUpdatePhysics();
  EXPECT_EQ(harness.fakePotCalls.size(), 2u);
  ball->UpdateState(0.1f);  // key frames no longer drive it
  EXPECT_FALSE(ball->currentMoveState);
}

}  // namespace
}  // namespace Game::Billiards
