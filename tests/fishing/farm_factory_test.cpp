// Pools of the factory: limits per kind, preparing, returning, disabling.
#include "fish_scene.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/fishes/fish_script.h"

namespace Game::testing_scene {
namespace {

using FarmFactoryTest = FishScene;

// All 25 fish are out at once before the first goes back. Returning them fills the pool to its
// limit of 20, and the last five are destroyed instead of kept.
TEST_F(FarmFactoryTest, AFullPoolDestroysWhatComesBack) {
  std::vector<FishScript*> fish;
  for (int i = 0; i < 25; ++i) fish.push_back(FarmFactory::CreateFish("FishSmall"));
  for (FishScript* f : fish) {
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->gameObject().activeSelf());  // out of the pool inactive and without parent
    EXPECT_EQ(f->transform().parent(), nullptr);
  }
  for (FishScript* f : fish) FarmFactory::Return(f);
  // A frame runs first so that destruction still pending is finished before the survivors are
  // counted.
  world.Tick(kFrame);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->idleCount(), 20);
  // Counting the factory's children as well catches a surplus fish that is left in the scene
  // although the pool no longer holds it.
  size_t alive = 0;
  for (gh::Transform* t : FarmFactory::Transform().children())
    alive += t->gameObject().name() == "FishSmall";
  EXPECT_EQ(alive, 20u);
}

// Both templates exist but carry a script of another kind. The typed create call then returns null
// and logs one error that names the template and the script class it looked for.
TEST_F(FarmFactoryTest, ATemplateWithoutItsScriptIsLoggedWithTheClassNameScriptsKnow) {
  gh::LogCapture log;
  EXPECT_EQ(FarmFactory::CreateFish("Bullet"), nullptr);
  EXPECT_EQ(FarmFactory::CreateGun("FishSmall"), nullptr);
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "Template Bullet has no FishScript"), 1u);
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "Template FishSmall has no GunScript"), 1u);
}

// The number asked for is a total of idle objects, not an addition, and the limit of the kind cuts
// it off: 30 fish end at 20, 9 guns at 4.
TEST_F(FarmFactoryTest, PrepareFillsUpToTheLimitOnly) {
  FarmFactory::PrepareFish("FishSmall", 30);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->idleCount(), 20);
  FarmFactory::PrepareBullet("Bullet", 12);
  FarmFactory::PrepareBullet("Bullet", 10);  // 12 idle already: nothing
  EXPECT_EQ(FarmFactory::FindPool("Bullet")->idleCount(), 12);
  FarmFactory::PrepareGun("Gun", 9);
  EXPECT_EQ(FarmFactory::FindPool("Gun")->idleCount(), 4);
  // Taking reuses the idle ones before making more.
  size_t objects = world.ObjectCount();
  // An unchanged object count shows that the bullet came out of the 12 idle ones.
  BulletScript* b = FarmFactory::CreateBullet("Bullet");
  EXPECT_EQ(world.ObjectCount(), objects);
  EXPECT_EQ(FarmFactory::FindPool("Bullet")->idleCount(), 11);
  FarmFactory::Return(b);
  EXPECT_EQ(FarmFactory::FindPool("Bullet")->idleCount(), 12);
}

// A disabled factory still hands out objects but no longer takes them back. The reference tests
// false once its object is destroyed.
TEST_F(FarmFactoryTest, DisabledFactoryDestroysReturns) {
  BulletScript* b = FarmFactory::CreateBullet("Bullet");
  gh::ObjectRef<gh::GameObject> ref(b->gameObject());
  FarmFactory::SetEnable(false);
  FarmFactory::Return(b);
  world.Tick(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_EQ(FarmFactory::FindPool("Bullet")->idleCount(), 0);
  // The switch acts on the factory as a whole, so it is turned on again before the test ends.
  FarmFactory::SetEnable(true);
}

// Pools are found by template name, not by kind. The mask request comes first and fixes the limit
// at MaskLimit, so the later request for 20 fish stops at 4. In the other order the pool would get
// the fish limit.
TEST_F(FarmFactoryTest, ThePoolKeepsTheLimitOfItsFirstRequest) {
  gh::Transform& asMask = FarmFactory::CreateMask("FishSmall");
  FarmFactory::ReturnGameObject(&asMask.gameObject());
  FarmFactory::PrepareFish("FishSmall", 20);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->maxSize(), FarmFactory::MaskLimit);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->idleCount(), 4);
}

// Returning accepts three odd inputs: an object with a foreign name is destroyed, null does
// nothing, and an object that is already idle stays in the pool once.
TEST_F(FarmFactoryTest, StrangersAreDestroyedIdleObjectsIgnored) {
  gh::GameObject& stranger = world.Instantiate("FishSmall");
  stranger.SetName("FishSmall(Clone)");  // made outside the factory
  gh::ObjectRef<gh::GameObject> ref(stranger);
  FarmFactory::PrepareFish("FishSmall", 1);
  FarmFactory::ReturnGameObject(&stranger);
  FarmFactory::ReturnGameObject(nullptr);
  gh::GameObject& idle = FarmFactory::Transform().GetChild(0)->gameObject();
  FarmFactory::ReturnGameObject(&idle);  // already idle: not pooled twice
  world.Tick(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->idleCount(), 1);
}

// Only the idle objects go. The pool itself must still be found afterwards, with nothing in it.
TEST_F(FarmFactoryTest, ClearAllEmptiesThePoolsButKeepsThem) {
  FarmFactory::PrepareFish("FishSmall", 5);
  FarmFactory::ClearAll();
  world.Tick(kFrame);
  ASSERT_NE(FarmFactory::FindPool("FishSmall"), nullptr);
  EXPECT_EQ(FarmFactory::FindPool("FishSmall")->idleCount(), 0);
  EXPECT_EQ(FarmFactory::Transform().childCount(), 0);
}

TEST_F(FarmFactoryTest, FarmsAreCopiesAtTheOrigin) {
  FarmScript* a = FarmFactory::CreateFarm("FishFarm");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FarmScript::Instance(), a);
  EXPECT_EQ(a->transform().position(), gh::Vec3(0));
  EXPECT_EQ(a->transform().parent(), nullptr);

  // A template without a farm script gives nothing and leaves nothing behind.
  world.Tick(kFrame);
  // The tick before this count settles earlier work, and the tick after the failed call lets a
  // rejected copy disappear, so the two counts differ only if something leaked.
  const size_t objects = world.ObjectCount();
  EXPECT_EQ(FarmFactory::CreateFarm("FishSmall"), nullptr);
  world.Tick(kFrame);
  EXPECT_EQ(world.ObjectCount(), objects);
}

}  // namespace
}  // namespace Game::testing_scene
