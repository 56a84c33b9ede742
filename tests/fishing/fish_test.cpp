// Fish on their paths: pass and life time, speed, pause, locks, marks,
// icons and depth, in a farm made from the sample templates.
#include <limits>

#include "fish_scene.h"
#include "fishing/fishes/fish_panel.h"
#include "fishing/fishes/fish_script.h"
#include "platform/physics2d/collider2d.h"
#include "platform/render/sprite_renderer.h"

namespace Game::testing_scene::fish_test {
namespace {

// Passed as the life time, this leaves the end of the path to finish the fish.
constexpr float kForever = std::numeric_limits<float>::max();

// Starts with a farm, two straight paths and pooled recording fish, and with an empty log, so
// entries belong to the test's own steps.
class FishTest : public FishScene {
 protected:
  FishTest() {
    Farm();
    PushLine(1, {0, 288}, {1024, 288}, 10);    // across the screen's middle in 10 s
    PushLine(2, {512, 288}, {3000, 288}, 10);  // from the middle out to the right
    FarmFactory::PrepareFish("RecSmall", 3);   // made (and woken) before the log starts
    FarmFactory::PrepareFish("RecBig", 2);
    Take();
  }
  // Spawns through the farm and returns the last fish below FishParent, relying on a new fish
  // being appended there. A negative bornOffsetMs puts the birth in the past: -2500 starts the
  // fish 2.5 s into its path. The result is null if no child carries a FishScript.
  FishScript* Create(const std::string& prefab, int path, double bornOffsetMs = 0,
                     float life = kForever) {
    farm->CreateFish(prefab, {}, path, 1, 0, FarmScript::NowD() + bornOffsetMs, life);
    FishScript* last = nullptr;
    for (gh::Transform* t : farm->FishParent->transform().children())
      last = t->gameObject().GetComponent<FishScript>();
    return last;
  }
};

TEST_F(FishTest, PassTimeBeyondThePathRemovesTheFishInItsFirstFrame) {
  FishScript* fish = Create("RecSmall", 1, -20000);  // born 20 s ago on a 10 s path
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnSetUp"}));
  EXPECT_EQ(fish->transform().position().x, 2000);  // never placed on its path
  // The overdue fish exists for a moment after its creation; the first tick takes it away.
  Advance(kFrame);
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnRemove"}));
  EXPECT_FALSE(fish->gameObject().activeSelf());
}

TEST_F(FishTest, PassTimeStartsTheFishAlongItsPath) {
  FishScript* fish = Create("RecSmall", 1, -2500);
  // 2.5 s of a 10 s line across 13.33 world units: a quarter of the way.
  EXPECT_NEAR(fish->transform().position().x, -6.667f + 13.333f * 0.25f, 0.01f);
  EXPECT_NEAR(fish->transform().position().y, 0, 1e-4);
}

TEST_F(FishTest, LifeTimeEndsTheFishBeforeItsPathDoes) {
  // Both fish share the 10 s path, so the difference between them comes from the life time alone.
  FishScript* mortal = Create("RecSmall", 1, 0, 1.0f);
  FishScript* immortal = Create("RecSmall", 1);
  // The checks fall at 0.95 s and 1.05 s, on either side of the one-second life, then at 9.05 s
  // and 10.25 s, on either side of the path's end.
  Advance(0.95);
  EXPECT_TRUE(mortal->gameObject().activeSelf());
  Advance(0.1);
  EXPECT_FALSE(mortal->gameObject().activeSelf());
  EXPECT_TRUE(immortal->gameObject().activeSelf());
  Advance(8.0);
  EXPECT_TRUE(immortal->gameObject().activeSelf());  // the default life never ends
  Advance(1.2);
  EXPECT_FALSE(immortal->gameObject().activeSelf());  // its path did
}

TEST_F(FishTest, SpeedScaleSpeedsThePathNotTheLife) {
  FishScript* fish = Create("RecSmall", 1, 0, 3.0f);
  // After one second at double speed the path clock should read 2 s and the life clock 1 s. The
  // tolerance of 0.05 s allows for three frames.
  fish->SetSpeedScale(2);
  Advance(1.0);
  EXPECT_NEAR(fish->PathMoveTime(), 2.0f, 0.05f);
  EXPECT_NEAR(fish->LifeDuration(), 1.0f, 0.05f);
}

TEST_F(FishTest, PauseFreezesPathAndLife) {
  // The life is 2 s and the pause alone lasts 3 s, so the fish would be gone if paused time
  // counted.
  FishScript* fish = Create("RecSmall", 1, 0, 2.0f);
  Advance(0.5);
  farm->SetFishPauseSwim(true);
  gh::Vec3 at = fish->transform().position();
  float lived = fish->LifeDuration();
  Advance(3.0);
  EXPECT_EQ(fish->transform().position(), at);
  EXPECT_FLOAT_EQ(fish->LifeDuration(), lived);
  EXPECT_TRUE(fish->gameObject().activeSelf());
  farm->SetFishPauseSwim(false);
  Advance(0.5);
  EXPECT_GT(fish->transform().position().x, at.x);
}

TEST_F(FishTest, LockedFishLetsGoOnlyWhenNoColliderTouchesTheBox) {
  // Path 2 covers 2488 design units in 10 s, about 3.24 world units a second, so the centre passes
  // the right side after roughly 2 s.
  FishScript* fish = Create("RecSmall", 2);
  Take();
  ASSERT_TRUE(farm->LockDirectFish(fish));
  EXPECT_EQ(FishScript::LockedFish(), fish);
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnLock"}));
  // Half the view height times the aspect ratio: 3.75 * 1.7787 is about 6.67 world units.
  const float edge = 3.75f * 1334.0f / 750.0f;  // the box's right side
  bool sawTouchingOutside = false;
  // The 600 frames, or 10 s, bound the wait; the lock normally ends the loop much earlier.
  for (int i = 0; i < 600 && FishScript::LockedFish(); ++i) {
    Advance(kFrame);
    float x = fish->transform().position().x;
    // The lock must survive while the centre is already past the side. The margin of 0.02 keeps a
    // centre lying right on the side from counting.
    if (FishScript::LockedFish() && x > edge + 0.02f)
      sawTouchingOutside = true;  // centre out, circle still in
  }
  EXPECT_TRUE(sawTouchingOutside);
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
  EXPECT_GT(fish->transform().position().x, edge + 0.2f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnUnlock(true)"}));
  EXPECT_TRUE(fish->gameObject().activeSelf());  // leaving the box is no end
}

TEST_F(FishTest, RemovingTheLockedFishUnlocksItFirst) {
  FishScript* fish = Create("RecSmall", 1);
  farm->LockDirectFish(fish);
  Take();
  fish->Remove();
  // The unlock comes first, while the fish is still in use, and removal reports true as its
  // outofscreen argument. ClearLockFish reports false instead.
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnUnlock(true)", "RecSmall.OnRemove"}));
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
}

TEST_F(FishTest, ADeadFishStaysLockedButCannotBeLockedByClick) {
  // Half of the 10 s path has passed, so the centre stands at world x 0, which is screen x 667.
  FishScript* fish = Create("RecSmall", 1, -5000);  // in the middle of the screen
  Take();
  gh::Vec2 screen = fish->ScreenPoint();  // of the head, a quarter unit ahead of the centre
  // The screen is 750 pixels high for 7.5 world units, so a quarter unit is 25 pixels.
  EXPECT_NEAR(screen.x, 667 + 25, 1);
  EXPECT_NEAR(screen.y, 375, 1);
  EXPECT_TRUE(farm->LockFish(screen));
  // Death neither drops the lock nor calls OnUnlock; that waits for ClearLockFish below, which the
  // log order confirms.
  fish->Dead();
  EXPECT_TRUE(fish->IsDead());
  EXPECT_EQ(FishScript::LockedFish(), fish);
  Advance(0.2);
  EXPECT_EQ(FishScript::LockedFish(), fish);
  farm->ClearLockFish();
  EXPECT_FALSE(farm->LockFish(fish->ScreenPoint()));  // its colliders are off
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnLock", "RecSmall.OnDead",
                                              "RecSmall.OnUnlock(false)"}));
  fish->Reset();  // back from the dead when reused
  EXPECT_FALSE(fish->IsDead());
  for (gh::Collider2D* c : fish->FishColliders()) EXPECT_TRUE(c->enabled());
}

TEST_F(FishTest, LockMarksSitOnTheHead) {
  FishScript* fish = Create("RecSmall", 1);
  ASSERT_NE(fish->HeadMask, nullptr);
  fish->SetLockMark("LockMark");
  // The mark hangs below a holder named $mask$ under HeadMask, not on HeadMask directly, so the
  // child counts here are those of the holder.
  gh::Transform* holder = fish->HeadMask->Find("$mask$");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->childCount(), 1);
  gh::GameObject* mark = &holder->GetChild(0)->gameObject();
  EXPECT_EQ(mark->name(), "LockMark");
  fish->SetLockMark("LockMark");  // already shown: nothing changes
  // The same object, not merely the same count, shows that repeating the name makes no new mark.
  EXPECT_EQ(&holder->GetChild(0)->gameObject(), mark);
  // An empty name takes the mark off and hands it back to its pool, where it shows up as the one
  // idle object.
  fish->SetLockMark("");
  EXPECT_EQ(holder->childCount(), 0);
  EXPECT_EQ(FarmFactory::FindPool("LockMark")->idleCount(), 1);
}

TEST_F(FishTest, FlatFishAreOrderedByDrawingOrDepth) {
  FishScript* a = Create("RecSmall", 1);
  FishScript* b = Create("RecSmall", 1);
  // Fish created one after the other get consecutive orders. Their sprites use ten times the
  // order, which leaves nine free layers between neighbours.
  EXPECT_EQ(a->ZOrder() + 1, b->ZOrder());
  EXPECT_EQ(b->gameObject().GetComponent<gh::SpriteRenderer>()->sortingOrder, b->ZOrder() * 10);
  // A second implementation is attached to the same script to try the depth variant: it turns the
  // order into a z position instead of a sorting order.
  Fishes::FishDefault depth;
  depth.SetScript(a);
  depth.SetZOrder(300);
  EXPECT_FLOAT_EQ(a->transform().position().z, 650);  // 800 - 300 / 2
}

// The factor of ten and the icon's offset can both leave the int range, so the results must stop
// at its ends instead of wrapping round.
TEST_F(FishTest, ExtremeZOrdersSaturateTheSortingOrder) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  FishScript* fish = Create("RecBig", 1);
  fish->SetIcon("Badge", "IconCoin");
  struct Case {
    int order, fish, icon;  // the fish's sprites at 10 times its order, its icon 8 above
  };
  // In the last case the order is 214748365; ten times that is 2147483650, three past the largest
  // int, so the fish's sprites saturate. The icon uses the order plus 8 without the factor, gives
  // 214748373 and still fits.
  for (Case c :
       {Case{kMax, kMax, kMax}, {kMin, kMin, kMin + 8}, {kMax / 10 + 1, kMax, kMax / 10 + 9}}) {
    fish->SetZOrder(c.order);
    EXPECT_EQ(fish->gameObject().GetComponent<gh::SpriteRenderer>()->sortingOrder, c.fish);
    // Put on again after SetZOrder, so that the icon's sorting order is worked out from the new
    // order.
    fish->SetIcon("Badge", "IconCoin");
    gh::Transform* icon = fish->transform().Find("Badge")->GetChild(0);
    EXPECT_EQ(icon->gameObject().GetComponent<gh::SpriteRenderer>()->sortingOrder, c.icon);
  }
}

TEST_F(FishTest, IconsFitTheirSlot) {
  FishPanel panel;
  panel.WidthPixel = panel.HeightPixel = 100;
  // The tighter side decides: 100 / 200 is 0.5 for the width and 100 / 100 is 1 for the height, so
  // the scale is 0.5.
  EXPECT_FLOAT_EQ(panel.FitScale(200, 100), 0.5f);
  // Both sides would allow 2, but without EnableEnlarge the scale stops at 1.
  EXPECT_FLOAT_EQ(panel.FitScale(50, 50), 1.0f);
  panel.EnableEnlarge = true;
  EXPECT_FLOAT_EQ(panel.FitScale(50, 50), 2.0f);
  // A zero width has no ratio to the slot, so the size is left alone with a scale of 1, even with
  // enlarging on.
  EXPECT_FLOAT_EQ(panel.FitScale(0, 50), 1.0f);

  FishScript* fish = Create("RecBig", 1);
  fish->SetIcon("Badge", "IconCoin");  // 120 px into 60 px, drawn above the fish
  gh::Transform* badge = fish->transform().Find("Badge");
  ASSERT_EQ(badge->childCount(), 1);
  gh::Transform* icon = badge->GetChild(0);
  EXPECT_TRUE(icon->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(icon->localScale().x, 0.5f);
  EXPECT_EQ(icon->gameObject().GetComponent<gh::SpriteRenderer>()->sortingOrder,
            fish->ZOrder() + 8);
  fish->SetIcon("Badge", "IconCoin");  // the old icon goes back to its pool
  EXPECT_EQ(badge->childCount(), 1);
  EXPECT_EQ(FarmFactory::FindPool("IconCoin")->idleCount(), 1);
}

TEST_F(FishTest, DeepFishTakeTheirDepthFromThePath) {
  FishPathConfig::StartPush(9);
  FishPathConfig::PushData(10, 0, 0, 3000, 100, 0, 3000, 200, 0, 3000);  // depth 30 in hundredths
  // The first flag marks the path as one with depth, which the flat paths of PushLine leave false.
  FishPathConfig::EndPush(true, false);
  farm->CreateFish("RecDeep", {}, 9, 1, 0, FarmScript::NowD(), kForever);
  FishScript* fish =
      farm->FishParent->transform().GetChild(0)->gameObject().GetComponent<FishScript>();
  Advance(0.5);
  // Path depth 30 is remapped to z 810, beyond the 800 from which flat fish count down, and
  // shrinks the fish to a tenth.
  EXPECT_FLOAT_EQ(fish->transform().position().z, 810);
  EXPECT_FLOAT_EQ(fish->transform().localScale().x, 0.1f);
  EXPECT_EQ(fish->ZOrder(), 0);             // no z-order on the 3V set
  ASSERT_EQ(fish->FishModel().size(), 2u);  // the children without a collider
  EXPECT_EQ(fish->FishModel()[0]->gameObject().name(), "Model");
  EXPECT_EQ(fish->FishModel()[1]->gameObject().name(), "Head");
}

TEST_F(FishTest, CollidersAreTriggersOnTheFishLayerListedWithTheOwnOne) {
  FishScript* fish = Create("RecBig", 1);
  // The list holds the fish's own collider and those of its children. Each must report the fish's
  // single rigid body, though the child colliders sit on other objects.
  EXPECT_EQ(fish->FishColliders().size(), 3u);
  for (gh::Collider2D* c : fish->FishColliders()) {
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->gameObject().layer(), GameConstants::FishLayer());
    EXPECT_EQ(c->attachedRigidbody(), fish->RigidBody());
  }
  EXPECT_NE(fish->AimPoint(), fish->Position());  // the head, not the centre
}

}  // namespace
}  // namespace Game::testing_scene::fish_test
