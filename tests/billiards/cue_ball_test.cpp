// The cue ball on the standard table: aim prediction and its angle rules,
// the strike's scripted first contact, spin, and the placement rules of the
// ball in hand.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/sound_manager.h"
#include "billiards/cue_ball.h"
#include "billiards/object_ball.h"
#include "platform/audio/audio_system.h"
#include "platform/physics3d/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "table_harness.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;
namespace math = gh::math;

// Yaw of a horizontal direction, degrees from +z toward +x.
float Yaw(const Vec3& v) {
  return std::atan2(v.x, v.z) * math::kRad2Deg;
}

class CueBallTest : public ::testing::Test {
 protected:
  CueBallTest() : harness(testing::MakeStandardTable(world)), cue(*harness.balls->cueBall) {
    world.Tick(1.0 / 60);
  }
  ~CueBallTest() override { SoundManager::PurgeInstance(); }

  // Cue ball at (0, 0, -10) aiming along +z at ball 1, whose centre is `offset` to the side at z 0.
  void CutShot(float offset) {
    cue.ResetWithPosition({0, 0, -10});
    harness.balls->GetObjectBall(1)->ResetWithPosition({offset, 0, 0});
  }
  // The cut angle that puts the ball centres 0.99 apart (test radius plus radius) `degrees` off the
  // aim.
  static float OffsetFor(float degrees) { return 0.99f * std::sin(degrees * math::kDeg2Rad); }

  gh::World world;
  testing::TableHarness& harness;
  CueBall& cue;
};

TEST_F(CueBallTest, AimAtABallTurnsTheReboundAwayFromTheTargetsPath) {
  struct Case {
    float cut;     // degrees, positive: target to the right (+x)
    float offset;  // expected turn of the rebound from the target's path
  };
  // Beyond 5 degrees the cue ball leaves at right angles; within, the turn fades linearly.
  for (Case c : {Case{30, -90}, Case{5, -90}, Case{2.5f, -45}, Case{-2.5f, 45}, Case{-12, 90}}) {
    CutShot(OffsetFor(c.cut));
    Vec3 forward, rebound, target;
    gh::RaycastHit hit;
    ASSERT_TRUE(cue.SetAim(0, forward, hit, rebound, target)) << c.cut;
    EXPECT_EQ(hit.collider()->gameObject().name(), "Ball1");
    EXPECT_LT(glm::distance(forward, Vec3(0, 0, 1)), 1e-6f);
    float a = math::Angle(forward, -hit.normal);
    EXPECT_NEAR(a, std::abs(c.cut), 0.05f) << c.cut;
    EXPECT_NEAR(Yaw(target), c.cut, 0.05f);  // the target leaves along the line of centres
    float turn = a > 5 ? 90 : 90 * a / 5;
    EXPECT_NEAR(Yaw(rebound), Yaw(target) + (c.offset < 0 ? -turn : turn), 0.05f) << c.cut;
    EXPECT_NEAR(std::abs(Yaw(rebound) - Yaw(target)), std::abs(c.offset), 0.6f) << c.cut;
    EXPECT_EQ(cue.cueBallReboundVector, rebound);
    // The guide ring: the cue ball's centre at contact, a ball radius out from the contact point.
    EXPECT_LT(glm::distance(cue.guideColRingPosVec, hit.point + 0.5f * hit.normal), 1e-5f);
  }

  // Full on: both go straight ahead.
  CutShot(0);
  Vec3 forward, rebound, target;
  gh::RaycastHit hit;
  ASSERT_TRUE(cue.SetAim(0, forward, hit, rebound, target));
  EXPECT_NEAR(Yaw(rebound), 0, 0.05f);
  EXPECT_NEAR(Yaw(target), 0, 0.05f);
}

TEST_F(CueBallTest, AimAtARailMirrorsAndAnEmptyMaskFindsNothing) {
  cue.ResetWithPosition({0, 0, 0});
  Vec3 forward, rebound, target;
  gh::RaycastHit hit;
  ASSERT_TRUE(cue.SetAim(60, forward, hit, rebound, target));  // toward the right long rail
  EXPECT_TRUE(hit.collider()->CompareTag(BilliardsTags::Side));
  EXPECT_NEAR(Yaw(forward), 60, 1e-3);
  EXPECT_NEAR(Yaw(rebound), -60, 0.05f);
  EXPECT_NEAR(Yaw(target), 90, 0.05f);  // the reversed rail normal
  EXPECT_NEAR(cue.guideColRingPosVec.x, 12.75f, 0.01f);

  cue.ballLineLayerMask = 0;
  EXPECT_FALSE(cue.SetAim(60, forward, hit, rebound, target));
  EXPECT_EQ(rebound, Vec3(0, 0, 1));
  EXPECT_EQ(target, Vec3(0, 0, 1));
}

TEST_F(CueBallTest, SideSpinDeflectsTheTargetOnlyWhenTheGameAppliesIt) {
  CutShot(OffsetFor(20));
  Vec3 forward, rebound, target, spun;
  gh::RaycastHit hit;
  cue.SetAim(0, forward, hit, rebound, target);
  cue.SetSpin(1, 0.5f, spun);
  EXPECT_EQ(spun, target);
  EXPECT_EQ(cue.spinPos, gh::Vec2(1, 0.5f));
  harness.applySpinX = true;
  cue.SetSpin(1, 0, spun);
  EXPECT_NEAR(Yaw(spun), Yaw(target) + 6, 0.01f);
  cue.SetAim(0, forward, hit, rebound, target);  // the prediction keeps the spin
  EXPECT_NEAR(Yaw(target), Yaw(spun), 0.01f);
}

TEST_F(CueBallTest, TheFirstContactFollowsThePrediction) {
  struct Case {
    float cut;
    float cueShare;  // of velocityOnHit left to the cue ball
  };
  for (Case c : {Case{30, 30.0f / 90}, Case{0, 0.11f}, Case{8, 0.11f}}) {
    harness.balls->ResetAllBallsPosition();
    CutShot(OffsetFor(c.cut));
    Vec3 targetVelocity, cueVelocity;
    float velocityOnHit = 0;
    harness.firstTouches.clear();
    harness.isBallsStanding = true;
    ASSERT_TRUE(harness.Shoot(0, 0.2f));  // 20 units per second
    EXPECT_TRUE(cue.checkFixedUpdateBallTouch);
    EXPECT_FLOAT_EQ(cue.velocityOnHit, 20);
    EXPECT_NEAR(cue.angleOnHit, c.cut, 0.05f);
    for (int i = 0; i < 200 && harness.firstTouches.empty(); ++i) {
      world.Tick(1.0 / 60);
      if (!harness.firstTouches.empty()) break;
    }
    ASSERT_EQ(harness.firstTouches, std::vector<int>{1}) << c.cut;
    // The step that applied the contact also damped both once more; compare directions and ratios.
    targetVelocity = harness.balls->GetObjectBall(1)->thisRigidbody->velocity();
    cueVelocity = cue.thisRigidbody->velocity();
    velocityOnHit = cue.velocityOnHit;
    EXPECT_NEAR(Yaw(targetVelocity), c.cut, 0.5f) << c.cut;
    float targetShare = std::abs(1 - cue.angleOnHit / 90);
    EXPECT_NEAR(glm::length(targetVelocity) / velocityOnHit, targetShare, 0.05f) << c.cut;
    EXPECT_NEAR(glm::length(cueVelocity) / velocityOnHit, c.cueShare, 0.02f) << c.cut;
    EXPECT_LT(math::Angle(cueVelocity, cue.cueBallReboundVector), 1.0f) << c.cut;
    EXPECT_TRUE(cue.firstBallTouched);
    EXPECT_TRUE(cue.spinApply);
    // Let the shot end before the next case.
    for (int i = 0; i < 60 * 30 && !harness.isBallsStanding; ++i) world.Tick(1.0 / 60);
    ASSERT_TRUE(harness.isBallsStanding);
  }
}

TEST_F(CueBallTest, AFirstRailContactPutsTheBallOnThePredictedRebound) {
  cue.ResetWithPosition({0, 0, 0});
  Vec3 forward, rebound, target;
  gh::RaycastHit hit;
  ASSERT_TRUE(cue.SetAim(60, forward, hit, rebound, target));
  harness.isBallsStanding = false;
  harness.balls->ResetMoveState(true);
  cue.CueHit(0.3f, CueState::Normal);
  EXPECT_FALSE(cue.checkFixedUpdateBallTouch);  // no ball along the aim
  for (int i = 0; i < 120 && !cue.collidedWithSide; ++i) world.Tick(1.0 / 60);
  ASSERT_TRUE(cue.collidedWithSide);
  EXPECT_EQ(harness.railHits.front(), 0);
  EXPECT_LT(math::Angle(cue.thisRigidbody->velocity(), rebound), 1.0f);
  EXPECT_NEAR(Yaw(cue.thisRigidbody->velocity()), -60, 1.0f);
}

TEST_F(CueBallTest, PlacementIsCorrectedIntoTheBounds) {
  BilliardsBalls& balls = *harness.balls;
  struct Case {
    Vec3 wanted;
    bool isBreak;
    float limit;
    Vec3 expected;
  };
  for (Case c : {
           Case{{1, 5, 0}, true, -1, {1, 0, -13.25f}},       // a break keeps behind the head string
           Case{{1, 0, 0}, false, -1, {1, 0, 0}},            // a free placement does not
           Case{{20, 0, -30}, false, -1, {12.75f, 0, -26}},  // clamped into the bounds
           Case{{0, 0, -3.25f}, false, 5, {0, 0, -8.25f}},   // pulled back to the limit
           Case{{0, 0, -3.25f}, false, 0, {0, 0, -3.25f}},   // 0 is no limit
           Case{{-30, 0, 10}, true, 5, {-3.95209f, 0, -13.25f}},  // the limit, then the break
       }) {
    balls.cueBallPlaceDistanceLimit = c.limit;
    Vec3 p = c.wanted;
    balls.FixCueBallPos(p, {0, 0, -13.25f}, c.isBreak);
    EXPECT_LT(glm::distance(p, c.expected), 1e-4f) << c.wanted.x << " " << c.wanted.z;
  }

  // Ball 1's centre is at (0, 0, 13.25): exactly the test distance away is not close.
  EXPECT_FALSE(balls.IsPositionCloseToAnyBall({1, 0, 13.25f}, 1.0f));
  EXPECT_TRUE(balls.IsPositionCloseToAnyBall({1, 0, 13.25f}, 1.02f));
  EXPECT_TRUE(balls.IsPositionCloseToAnyBall({0, 0, 12.5f}, 1.02f));
  harness.balls->GetObjectBall(1)->OnPot();  // potted balls do not count
  EXPECT_FALSE(balls.IsPositionCloseToAnyBall({0, 0, 12.5f}, 1.02f));
}

TEST_F(CueBallTest, ContactRulesOfTheCueBall) {
  SoundManager::GetInstance(world).SetSoundEnable(true);
  ObjectBall& other = *harness.balls->GetObjectBall(1);
  cue.ResetWithPosition({0, 0, 0});
  other.ResetWithPosition({1, 0, 0});
  harness.balls->ResetMoveState(true);
  cue.SetBallIsStanding(false);
  gh::Collision withBall;
  withBall.collider = other.gameObject().GetComponent<gh::Collider>();
  withBall.rigidbody = other.thisRigidbody;
  withBall.gameObject = &other.gameObject();
  withBall.contacts.push_back({{0.5f, 0, 0}, {-1, 0, 0}, 0, nullptr, withBall.collider});
  auto* silent = gh::AudioSystem::Of(world).silent();

  // A predicted ball contact is pending: neither reported nor sounded.
  cue.checkFixedUpdateBallTouch = true;
  cue.collidedWithSide = true;
  cue.thisRigidbody->SetVelocity({-2, 0, 0});
  cue.OnCollisionEnter(withBall);
  EXPECT_TRUE(harness.firstTouches.empty());
  EXPECT_TRUE(silent->plays().empty());

  // After the first contact, a hard hit spins the ball: it cannot stand for 100 steps.
  cue.checkFixedUpdateBallTouch = false;
  cue.firstBallTouched = true;
  cue.thisRigidbody->SetVelocity({-16, 0, 0});  // squared speed 256
  cue.OnCollisionEnter(withBall);
  EXPECT_EQ(silent->plays().size(), 1u);
  EXPECT_FLOAT_EQ(cue.spinRotationY, 10);
  cue.thisRigidbody->SetVelocity(Vec3(0));
  EXPECT_FALSE(cue.CheckStop());
  int steps = 0;
  while (cue.spinRotationY != 0 && steps < 200) cue.FixedUpdatePhysics(), ++steps;
  EXPECT_EQ(steps, 100);
  EXPECT_TRUE(cue.CheckStop());

  // Rail contacts count only while the ball's centre is above -0.05.
  gh::Collider* rail = nullptr;
  for (gh::Collider* c :
       world.FindGameObjectsWithTag(BilliardsTags::Side).front()->GetComponents<gh::Collider>())
    rail = c;
  ASSERT_TRUE(rail);
  gh::Collision withRail;
  withRail.collider = rail;
  withRail.gameObject = &rail->gameObject();
  withRail.contacts.push_back({{0, 0, 0}, {-1, 0, 0}, 0, nullptr, rail});
  cue.ResetWithPosition({0, -0.05f, 0});
  cue.OnCollisionEnter(withRail);
  EXPECT_TRUE(harness.railHits.empty());
  cue.ResetWithPosition({0, 0, 0});
  cue.OnCollisionEnter(withRail);
  EXPECT_EQ(harness.railHits, std::vector<int>{0});
}

TEST_F(CueBallTest, BallInHandLiftsTheMeshAndColoursTheIndicator) {
  ASSERT_TRUE(cue.ballInHandIndicator && cue.ballInHandIndicatorRender);
  cue.SetBallInHand(true);
  EXPECT_TRUE(cue.ballInHandIndicator->activeSelf());
  cue.PickUp(true);
  EXPECT_EQ(cue.ballInHandIndicatorRender->material()->color(), (gh::Color{1, 0, 0, 1}));
  for (int i = 0; i < 30; ++i) world.Tick(1.0 / 60);
  EXPECT_NEAR(cue.innerMeshTransform->localPosition().y, 1, 1e-4);
  cue.MoveTo({2, 0, -12}, false);
  EXPECT_EQ(cue.ballInHandIndicatorRender->material()->color(), (gh::Color{0, 1, 0, 1}));
  for (int i = 0; i < 15; ++i) world.Tick(1.0 / 60);
  EXPECT_LT(glm::distance(cue.transform().position(), Vec3(2, 0, -12)), 1e-4f);
  cue.PutDown();
  for (int i = 0; i < 30; ++i) world.Tick(1.0 / 60);
  EXPECT_NEAR(cue.innerMeshTransform->localPosition().y, 0, 1e-4);
  EXPECT_FALSE(cue.ballInHandIndicator->activeSelf());
}

}  // namespace
}  // namespace Game::Billiards
