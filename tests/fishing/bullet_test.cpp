// Bullets and guns in the sample tank: flight, bounces on every wall, hits
// offered once per fish, removal on the next frame after a bounce the peer
// ends, and the muzzle.
#include <limits>

#include "fish_scene.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/game_utils.h"
#include "platform/physics2d/rigidbody2d.h"

namespace Game::testing_scene {
namespace {

constexpr float kForever = std::numeric_limits<float>::max();

class BulletTest : public FishScene {
 protected:
  BulletTest() {
    Farm();
    farm->SetSeats({{667, 40}});
    farm->SetGun(0, "RecGun");
    FarmFactory::PrepareBullet("RecBullet", 4);
    FarmFactory::PrepareFish("RecBig", 2);
    Take();
  }
  BulletScript* Fire(float rotation, float speed) {
    farm->FireBullet(0, "RecBullet", {}, rotation, speed);
    return farm->BulletParent->transform()
        .children()
        .back()
        ->gameObject()
        .GetComponent<BulletScript>();
  }
};

TEST_F(BulletTest, FiringPlacesTheBulletAtTheMuzzleFacingItsFlight) {
  BulletScript* bullet = Fire(60, 4);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Gun.OnShoot(60)", "Bullet.OnSetUp"}));
  gh::Vec3 gun = farm->Seats[0]->position();
  gh::Vec3 p = bullet->transform().position();
  EXPECT_NEAR(p.x - gun.x, 0.6f * 0.5f, 1e-4);  // FireRadius 0.6 at 60 degrees from +x
  EXPECT_NEAR(p.y - gun.y, 0.6f * 0.8660254f, 1e-4);
  EXPECT_FLOAT_EQ(p.z, -1);
  EXPECT_NEAR(bullet->RigidBody()->velocity().x, 2, 1e-4);
  EXPECT_NEAR(bullet->transform().eulerAngles().z, 330, 1e-2);  // heading from up: -30
  Advance(0.5);
  EXPECT_NEAR(bullet->transform().position().y - p.y, 4 * 0.8660254f * 0.5f, 0.1f);
}

TEST_F(BulletTest, BouncesOffEveryWallUntilThePeerEndsIt) {
  BulletScript* bullet = Fire(37, 9);
  Advance(8.0);
  for (const char* wall : {"Up", "Down", "Left", "Right"})
    EXPECT_GE(Count(std::string("Bullet.OnCollisionBound(") + wall + ")"), 1u) << wall;
  EXPECT_TRUE(bullet->isRunning());  // no answer: it bounces for ever
  EXPECT_NEAR(glm::length(bullet->RigidBody()->velocity()), 9, 0.05);
  gh::Vec2 v = bullet->RigidBody()->velocity();
  Advance(kFrame);
  // Always facing where it flies, also after a bounce.
  float heading = GameUtils::GetRotation(bullet->RigidBody()->velocity());
  EXPECT_NEAR(gh::math::DeltaAngle(bullet->transform().eulerAngles().z, heading), 0, 0.01) << v.x;

  g_collisionBound = [](const std::string&) { return true; };
  Take();
  while (Count("Bullet.OnCollisionBound(Up)") + Count("Bullet.OnCollisionBound(Down)") +
             Count("Bullet.OnCollisionBound(Left)") + Count("Bullet.OnCollisionBound(Right)") ==
         0)
    Advance(kFrame);
  EXPECT_TRUE(bullet->isRunning());  // not from inside the contact report
  Advance(kFrame);
  EXPECT_FALSE(bullet->isRunning());
  EXPECT_EQ(Count("Bullet.OnRemove"), 1u);
}

TEST_F(BulletTest, AFishOfThreeCollidersIsOfferedOncePerPass) {
  // The big fish swims right over a resting bullet and back again.
  FishPathConfig::StartPush(4);
  FishPathConfig::PushData(1.5f, 312, 150, 0, 512, 150, 0, 712, 150, 0);
  FishPathConfig::PushData(1.5f, 512, 150, 0, 312, 150, 0);
  FishPathConfig::EndPush(false, false);
  farm->CreateFish("RecBig", {}, 4, 1, 0, FarmScript::NowD(), kForever);
  BulletScript* bullet = Fire(90, 0);
  bullet->RigidBody()->SetPosition({0, (150 - 288) * 3.75f / 288});
  bullet->transform().SetPosition({0, (150 - 288) * 3.75f / 288, -1});
  Take();
  Advance(1.4);
  EXPECT_EQ(Count("Bullet.OnTriggerFish(RecBig)"), 1u);
  EXPECT_EQ(
      bullet->CollidingCount(
          *farm->FishParent->transform().GetChild(0)->gameObject().GetComponent<gh::Rigidbody2D>()),
      0);
  Advance(1.5);
  EXPECT_EQ(Count("Bullet.OnTriggerFish(RecBig)"), 2u);  // all three left, then it came back
  EXPECT_EQ(Count("RecBig.OnHit"), 0u);                  // refused: the bullet flies on
  EXPECT_TRUE(bullet->isRunning());
}

TEST_F(BulletTest, AnAcceptedHitReportsToTheFishAndReturnsTheBulletAtOnce) {
  PushLine(5, {500, 288}, {524, 288}, 20);  // slowly through the centre
  farm->CreateFish("RecBig", {}, 5, 1, 0, FarmScript::NowD() - 10000, kForever);
  g_triggerFish = [this](FishScript* fish) {
    Note("answer for " + fish->gameObject().name());
    return true;
  };
  BulletScript* bullet = Fire(90, 6);
  Take();
  for (int i = 0; i < 120 && bullet->isRunning(); ++i) Advance(kFrame);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Bullet.OnTriggerFish(RecBig)", "answer for RecBig",
                                              "RecBig.OnHit", "Bullet.OnRemove"}));
  EXPECT_FALSE(bullet->gameObject().activeSelf());
  EXPECT_EQ(bullet->transform().parent(), &FarmFactory::Transform());  // back in its pool
}

TEST_F(BulletTest, SpeedSetInThePoolWaitsForActivation) {
  BulletScript* bullet = FarmFactory::CreateBullet("RecBullet");
  bullet->SetSpeed({3, 4});
  EXPECT_EQ(bullet->RigidBody()->velocity(), gh::Vec2(0));
  bullet->gameObject().SetActive(true);
  EXPECT_EQ(bullet->RigidBody()->velocity(), gh::Vec2(3, 4));
  bullet->Remove();
  bullet->Remove();  // not flying any more: nothing
  EXPECT_EQ(Count("Bullet.OnRemove"), 1u);
}

}  // namespace
}  // namespace Game::testing_scene
