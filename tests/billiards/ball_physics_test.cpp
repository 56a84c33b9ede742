// Local physics of the balls on the standard table: the per-step damping,
// contact sounds, rail reports and the pockets' pull.
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "billiards/object_ball.h"
#include "billiards/packet_force.h"
#include "platform/audio/audio_system.h"
#include "platform/physics3d/collider.h"
#include "table_harness.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;

class BallPhysicsTest : public ::testing::Test {
 protected:
  BallPhysicsTest() : harness(testing::MakeStandardTable(world)) {
    SoundManager::GetInstance(world).SetSoundEnable(true);
    world.Tick(1.0 / 60);
  }
  ~BallPhysicsTest() override { SoundManager::PurgeInstance(); }

  ObjectBall& Ball(int id) { return *harness.balls->GetObjectBall(id); }
  // Lets the harness step the table until every ball stands (at most `seconds`).
  void RunUntilStanding(double seconds = 20) {
    harness.isBallsStanding = false;
    for (int frame = 0; frame < seconds * 60 && !harness.isBallsStanding; ++frame)
      world.Tick(1.0 / 60);
  }
  size_t Plays(const char* clip) {
    return gh::AudioSystem::Of(world).silent()->PlaysOf(clip).size();
  }
  size_t BallHitPlays() { return Plays("hit_ball_1") + Plays("hit_ball_2"); }

  gh::World world;
  testing::TableHarness& harness;
};

TEST_F(BallPhysicsTest, DampingStepsAtSquaredSpeedsSixteenAndFour) {
  ObjectBall& ball = Ball(1);
  ball.ResetMoveState(true);
  struct Case {
    float speed;
    float factor;
  };
  // Speed 4 (squared 16) is damped by 0.99, speed 2 (squared 4) by 0.96.
  for (Case c : {Case{4.001f, 0.993f}, Case{4.0f, 0.99f}, Case{2.001f, 0.99f}, Case{2.0f, 0.96f},
                 Case{0.5f, 0.96f}}) {
    ball.thisRigidbody->SetVelocity({c.speed, 0, 0});
    ball.FixedUpdatePhysics();
    EXPECT_FLOAT_EQ(ball.thisRigidbody->velocity().x, c.speed * c.factor) << "speed " << c.speed;
    EXPECT_FALSE(ball.BallIsStanding());
  }

  // Spinning the mesh: (2 vz, 0, -2 vx) degrees in world space per step.
  gh::Quat before = ball.innerMeshTransform->rotation();
  ball.thisRigidbody->SetVelocity({3, 0, 0});
  ball.FixedUpdatePhysics();
  float vx = 3 * 0.99f;
  gh::Quat expected = gh::math::Euler(0, 0, -2 * vx) * before;
  EXPECT_LT(gh::math::Angle(ball.innerMeshTransform->rotation(), expected), 0.01f);

  // Below 0.01 after the 0.96: stopped dead in the same step, and standing.
  int stands = harness.allStandReports;
  harness.isBallsStanding = false;  // a shot is under way
  ball.thisRigidbody->SetVelocity({0.104f, 0, 0});
  ball.FixedUpdatePhysics();
  EXPECT_EQ(ball.thisRigidbody->velocity(), Vec3(0));
  EXPECT_TRUE(ball.BallIsStanding());
  world.Tick(1.0 / 60);
  world.Tick(1.0 / 60);
  EXPECT_EQ(harness.allStandReports, stands + 1);  // the stand check ran

  ball.thisRigidbody->SetVelocity(Vec3(0));  // at rest nothing is scaled or spun
  before = ball.innerMeshTransform->rotation();
  ball.FixedUpdatePhysics();
  EXPECT_EQ(ball.innerMeshTransform->rotation(), before);
}

TEST_F(BallPhysicsTest, OfTwoTouchingBallsOnlyTheFasterOneSounds) {
  // Ball 1 catches up with ball 2: after the contact ball 2 is the faster one.
  Ball(1).ResetWithPosition({-3, 0, 0});
  Ball(2).ResetWithPosition({0, 0, 0});
  harness.balls->ResetMoveState(true);
  Ball(1).thisRigidbody->SetVelocity({6, 0, 0});
  Ball(2).thisRigidbody->SetVelocity({2, 0, 0});
  RunUntilStanding();
  EXPECT_EQ(BallHitPlays(), 1u);
  auto plays = gh::AudioSystem::Of(world).silent()->PlaysOn("Sound_0");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_GT(plays[0].volume, 0.1f);  // |v| / 30 of the faster ball
}

TEST_F(BallPhysicsTest, TheHitSoundRuleComparesSpeedsAfterTheContact) {
  // The report as ball 1 sees it: ball 2 on its +x side, ball 1 leaving toward -x.
  ObjectBall& self = Ball(1);
  ObjectBall& other = Ball(2);
  self.ResetWithPosition({-1, 0, 0});
  other.ResetWithPosition({0, 0, 0});
  harness.balls->ResetMoveState(true);
  self.SetBallIsStanding(false);
  gh::Collision c;
  c.collider = other.gameObject().GetComponent<gh::Collider>();
  c.rigidbody = other.thisRigidbody;
  c.gameObject = &other.gameObject();
  c.contacts.push_back(
      {{-0.5f, 0, 0}, {-1, 0, 0}, 0, self.gameObject().GetComponent<gh::Collider>(), c.collider});

  struct Case {
    Vec3 own, others;
    size_t sounds;
  };
  for (Case k : {Case{{-3, 0, 0}, {3, 0, 0}, 0},         // equal speeds: neither
                 Case{{-3, 0, 0}, {2.9f, 0, 0}, 1},      // the faster one sounds
                 Case{{-0.3f, 0, 3}, {0.1f, 0, 0}, 0},   // 84 degrees or more off the normal
                 Case{{-0.04f, 0, 0}, {0, 0, 0}, 0}}) {  // too slow to sound at all
    size_t before = BallHitPlays();
    self.thisRigidbody->SetVelocity(k.own);
    other.thisRigidbody->SetVelocity(k.others);
    self.OnCollisionEnter(c);
    EXPECT_EQ(BallHitPlays() - before, k.sounds)
        << k.own.x << " " << k.own.z << " vs " << k.others.x;
  }
}

TEST_F(BallPhysicsTest, RailContactsSoundAndReachTheController) {
  ObjectBall& ball = Ball(3);
  ball.ResetWithPosition({8, 0, -5});
  harness.balls->ResetMoveState(true);
  ball.thisRigidbody->SetVelocity({10, 0, 0});
  RunUntilStanding();
  ASSERT_FALSE(harness.railHits.empty());
  EXPECT_EQ(harness.railHits.front(), 3);
  EXPECT_GE(Plays("hit_rail"), 1u);
  EXPECT_LT(ball.transform().position().x, 12.8f);  // bounced back, still on the table
}

TEST_F(BallPhysicsTest, PocketsPullBallsAndTurnFastOnesIntoSidePockets) {
  auto* pockets = harness.packets;
  PacketForce* side = nullptr;
  PacketForce* corner = nullptr;
  for (PacketForce* p : pockets->packets) (p->isMiddle ? side : corner) = p;
  ASSERT_TRUE(side && corner);
  ObjectBall& ball = Ball(4);
  ball.ResetMoveState(true);
  gh::Collider& collider = *ball.gameObject().GetComponent<gh::Collider>();
  gh::Rigidbody& body = *ball.thisRigidbody;

  struct Case {
    PacketForce* pocket;
    float speed;
    const char* expect;  // "turned", "kept" or the impulse size
    float impulse;
  };
  for (Case c :
       {Case{side, 6, "turned", 0}, Case{corner, 6, "kept", 0}, Case{side, 5, "pulled", 3.1f},
        Case{corner, 1, "pulled", 2.5f}, Case{side, 2.8f, "pulled", 2.8f}}) {
    Vec3 p = c.pocket->thisPosition;
    Vec3 at = p - gh::math::Normalized(Vec3(p.x, 0, p.z + 3)) * 2.0f;  // 2 units off, to one side
    ball.ResetWithPosition({at.x, 0, at.z});
    body.SetConstraints(gh::RigidbodyConstraints::FreezePositionY |
                        gh::RigidbodyConstraints::FreezeRotation);
    ball.stateFakePottedPacketId = 4;
    Vec3 v(0, 0, c.speed);
    body.SetVelocity(v);
    c.pocket->OnTriggerEnter(collider);
    Vec3 d = gh::math::Normalized(Vec3(p.x, 0, p.z) - ball.transform().position());
    std::string label = std::string(c.expect) + " at speed " + std::to_string(c.speed);
    if (std::string(c.expect) == "turned") {
      EXPECT_LT(glm::distance(body.velocity(), d * c.speed), 1e-4f) << label;
    } else if (std::string(c.expect) == "kept") {
      EXPECT_EQ(body.velocity(), v) << label;
    } else {
      EXPECT_LT(glm::distance(body.velocity(), v + d * c.impulse), 1e-4f) << label;
    }
    EXPECT_FALSE(HasFlag(body.constraints(), gh::RigidbodyConstraints::FreezePositionY)) << label;
    EXPECT_EQ(ball.stateFakePottedPacketId, -1) << label;
  }

  // Through the physics: a fast ball along the side rail drops into the side pocket.
  ball.ResetWithPosition({12.7f, 0, -6});
  body.SetConstraints(gh::RigidbodyConstraints::FreezePositionY |
                      gh::RigidbodyConstraints::FreezeRotation);
  harness.balls->ResetMoveState(true);
  body.SetVelocity({0, 0, 9});
  RunUntilStanding();
  EXPECT_EQ(harness.potted, std::vector<int>{4});
  EXPECT_TRUE(ball.BallIsPotted());
  EXPECT_FALSE(ball.gameObject().activeSelf());
  EXPECT_EQ(Plays("pot"), 1u);
}

}  // namespace
}  // namespace Game::Billiards
