// The farm: its clock, fish creation with server birth times, path caches,
// z-orders, seats and guns, locking, camera shake, bottoms and clearing.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "effects/move_object.h"
#include "fish_scene.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farms/farm_default.h"
#include "fishing/fishes/fish_script.h"
#include "platform/log/logger.h"
#include "platform/render/camera.h"

namespace Game::testing_scene::farm_test {
namespace {

// The largest finite float, handed to CreateFish as its last argument throughout these tests.
constexpr float kForever = std::numeric_limits<float>::max();

// Path 1 is a straight line through the middle of the 1024 by 576 path space and takes ten
// seconds, so a fish's age gives its place: 5 s old means mid-screen. The pools start with four
// fish, two guns and four bullets, and the tests that check idle counts rely on these numbers.
class FarmTest : public FishScene {
 protected:
  FarmTest() {
    PushLine(1, {0, 288}, {1024, 288}, 10);
    FarmFactory::PrepareFish("RecSmall", 4);
    FarmFactory::PrepareGun("RecGun", 2);
    FarmFactory::PrepareBullet("RecBullet", 4);
  }
  // Inactive children are left out, so only fish that are really in the water count.
  int FishCount() {
    int n = 0;
    for (gh::Transform* t : Farm().FishParent->transform().children())
      n += t->gameObject().activeSelf();
    return n;
  }
  // Relies on new fish being added behind the others. Call it only when there is a fish: back() on
  // an empty list is undefined.
  FishScript* LastFish() {
    return Farm()
        .FishParent->transform()
        .children()
        .back()
        ->gameObject()
        .GetComponent<FishScript>();
  }
};

// The offset is a 64-bit integer, so values such as 1e308, NaN and infinity have no valid
// conversion. The refusal must come before anything is stored, which is why the old offset is
// compared after each throw. In the last pair the time is fine and the delay alone causes the
// refusal.
TEST_F(FarmTest, AnOffsetTheClockCannotHoldIsRefusedAndTheOldOneKept) {
  FarmScript::SetTimeOffset(5'000'000.0, 0);
  const std::int64_t kept = FarmScript::TimeOffset;
  const double inf = std::numeric_limits<double>::infinity();
  for (auto [time, delay] : {std::pair{1e308, 0.0f},
                             {-1e308, 0.0f},
                             {std::nan(""), 0.0f},
                             {inf, 0.0f},
                             {0.0, std::numeric_limits<float>::infinity()}}) {
    EXPECT_THROW(FarmScript::SetTimeOffset(time, delay), std::invalid_argument)
        << time << " " << delay;
    EXPECT_EQ(FarmScript::TimeOffset, kept);
  }
}

TEST_F(FarmTest, ClockFollowsTheServerAfterSetTimeOffset) {
  FarmScript::SetTimeOffset(5'000'000.0, 0);
  EXPECT_EQ(FarmScript::NowL(), 5'000'000);
  EXPECT_DOUBLE_EQ(FarmScript::NowD(), 5'000'000.0);
  FarmScript::SetTimeOffset(5'000'000.0, 120);  // the delay correction is taken off
  EXPECT_EQ(FarmScript::NowL(), 4'999'880);
  // The offset stays fixed while the wall clock runs: 4,999,880 + 250 = 5,000,130.
  wallClock += 250;
  EXPECT_EQ(FarmScript::NowL(), 5'000'130);
  EXPECT_EQ(FarmScript::NowMilliSecond(), wallClock);
  // This comes last because the checks above need the clock that the test moves by hand.
  FarmScript::SetWallClock(nullptr);  // the system's local clock: some time after 2020
  EXPECT_GT(FarmScript::NowMilliSecond(), 1'577'836'800'000);
}

// The birth time is compared with the farm's clock. A few milliseconds ahead counts as now, more
// than that waits for a later frame, and a time in the past puts the fish as far along its path as
// it would have swum by now.
TEST_F(FarmTest, BirthTimesDecideWhenAndWhereFishStart) {
  FarmScript& f = Farm();
  Take();
  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD() + 5, kForever);  // close enough: now
  EXPECT_EQ(FishCount(), 1);
  EXPECT_FLOAT_EQ(LastFish()->PathMoveTime(), 0);

  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD() + 11, kForever);  // 11 ms ahead: later
  EXPECT_EQ(FishCount(), 1);
  Advance(kFrame);
  EXPECT_EQ(FishCount(), 2);
  EXPECT_LT(LastFish()->PathMoveTime(), 0.02f);

  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD() - 2000, kForever);  // 2 s ago
  EXPECT_NEAR(LastFish()->PathMoveTime(), 2.0f, 1e-3);

  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD() + 500, kForever);
  // Three of the four prepared fish are swimming here and the fourth birth is still waiting. Four
  // idle fish a second later mean that three came back and the waiting birth took none.
  f.Destroy();  // pending births of a destroyed farm never happen
  Advance(1.0);
  EXPECT_EQ(FarmFactory::FindPool("RecSmall")->idleCount(), 4);  // all four back, none taken later
}

// The cache key is the id with the rotation printed to two decimals, so rotations that round alike
// share one converted path. The flag goes in as true and comes back false because path 1 is stored
// as 2D.
TEST_F(FarmTest, PathsAreConvertedOncePerIdAndRotation) {
  FarmScript& f = Farm();
  bool is3v = true;
  SharedFishPath a = f.GetFishPaths(1, 90.0f, is3v);
  EXPECT_FALSE(is3v);
  SharedFishPath b = f.GetFishPaths(1, 90.001f, is3v);  // both keys end in _90.00
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.CachedPathCount(), 1u);
  // Turned 90 degrees about the first start point: the line now goes up.
  ASSERT_EQ(a->size(), 1u);
  EXPECT_NEAR((*a)[0].EndedPoint.x - (*a)[0].StartPoint.x, 0, 1e-4);
  // Path units become world units by 3.75 / 288, so the line's length of 1024 gives 13.333.
  EXPECT_NEAR((*a)[0].EndedPoint.y - (*a)[0].StartPoint.y, 13.333f, 1e-3);

  // Cached points already contain the flip, so a changed flip must empty the cache or fish would
  // go on using the old side.
  f.SetFishFlip(true, false);
  EXPECT_EQ(f.CachedPathCount(), 0u);
  SharedFishPath flipped = f.GetFishPaths(1, 0, is3v);
  EXPECT_NEAR((*flipped)[0].StartPoint.x, 6.667f, 1e-3);  // mirrored: starts on the right
  f.SetFishFlip(true, false);                             // no change: the cache stays
  EXPECT_EQ(f.CachedPathCount(), 1u);

  SharedFishPath unknown = f.GetFishPaths(12345, 0, is3v);
  // The default path starts at y = -10000, which becomes (-10000 - 288) * 3.75 / 288, about -134
  // in the world.
  ASSERT_EQ(unknown->size(), 1u);  // the default path, far below the screen
  EXPECT_LT((*unknown)[0].StartPoint.y, -100);
}

// The count wraps to 1, not 0, so orders repeat after a thousand fish.
TEST_F(FarmTest, ZOrdersRunFromOneToAThousand) {
  FarmScript& f = Farm();
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(f.GetFishZOrder(), i);
  EXPECT_EQ(f.GetFishZOrder(), 1);
}

TEST_F(FarmTest, GunsOnSeats) {
  FarmScript& f = Farm();
  f.SetSeats({{200, 40}, {1134, 40}});
  ASSERT_EQ(f.Seats.size(), 2u);
  EXPECT_EQ(f.Seats[1]->gameObject().name(), "Seat1");
  // Seats are given in screen pixels. The 750 pixels of height show 7.5 world units, so a pixel is
  // 0.01, measured from the centre (667, 375): seat 0 lands at (-4.67, -3.35).
  gh::Vec3 seat = f.Seats[0]->position();
  EXPECT_NEAR(seat.x, (200 - 667) * 0.01f, 1e-3);
  EXPECT_NEAR(seat.y, (40 - 375) * 0.01f, 1e-3);
  Take();
  f.SetGun(0, "RecGun");
  EXPECT_EQ(Take(), (std::vector<std::string>{"Gun.OnSetUp"}));
  // The address is compared because a swap for another pooled gun would look the same by name.
  gh::GameObject* gun = &f.Seats[0]->GetChild(0)->gameObject();
  f.SetGun(0, "RecGun");  // the same gun stays with its peer
  EXPECT_EQ(&f.Seats[0]->GetChild(0)->gameObject(), gun);
  EXPECT_TRUE(Take().empty());
  f.SetGun(0, "");
  EXPECT_EQ(f.Seats[0]->childCount(), 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Gun.OnRemove"}));
  // A seat index beyond the list throws, while firing from an existing seat without a gun, as
  // below, only logs an error.
  EXPECT_THROW(f.SetGun(5, "RecGun"), std::out_of_range);

  gh::LogCapture logs;
  f.FireBullet(1, "RecBullet", {}, 90, 5);
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "There is no gun at seat 1"), 1u);

  f.SetGun(1, "RecGun");
  // One gun sits on seat 1 and the other is idle. Two idle guns afterwards show that the seated
  // one was not lost with its old seat.
  f.SetSeats({{667, 40}});  // rebuilding the seats hands their guns back
  world.Tick(kFrame);
  EXPECT_EQ(f.Seats.size(), 1u);
  EXPECT_EQ(FarmFactory::FindPool("RecGun")->idleCount(), 2);
}

TEST_F(FarmTest, MuzzleAndWorldScaleFollowTheScreen) {
  // Set before the farm is asked for, so that everything it derives from the screen uses this
  // size.
  world.application().screen = {2340, 1080, 320};
  FarmScript& f = Farm();
  // The height ratio is 1.44 and the width ratio 1.754. Their quotient is below 1, so the camera's
  // half height shrinks from 3.75 to about 3.078.
  EXPECT_NEAR(f.WorldScale(), (1080.0 / 750) / (2340.0 / 1334), 1e-4);  // 0.8209
  EXPECT_NEAR(f.MainCamera->orthographicSize, 3.75f * f.WorldScale(), 1e-4);
  f.SetSeats({{1170, 100}});
  f.SetGun(0, "RecGun");
  auto* gun = f.Seats[0]->GetChild(0)->gameObject().GetComponent<GunScript>();
  gun->FireRadius = 1;
  // At 90 degrees the muzzle is straight above the gun, and the radius of 1 is multiplied by the
  // world scale.
  gh::Vec2 muzzle = gun->OnShootInternal(90);
  gh::Vec3 centre = gun->transform().position();
  EXPECT_NEAR(muzzle.x, centre.x, 1e-5);
  EXPECT_NEAR(muzzle.y - centre.y, 0.8209f, 1e-3);
}

// The scale only ever shrinks the view here: 1334 by 750 gives exactly 1, and 1024 by 768 would
// give 1.024 / 0.768 = 1.33 but is held at 1. Each size gets its own world, apart from the
// fixture's farm.
TEST_F(FarmTest, WorldScaleIsOneOnDesignAndNarrowScreens) {
  for (gh::ScreenInfo screen : {gh::ScreenInfo{1334, 750, 320}, gh::ScreenInfo{1024, 768, 320}}) {
    gh::World w;
    w.application().screen = screen;
    Farms::FarmDefault impl;
    gh::GameObject& go = w.CreateGameObject("farm");
    go.SetActive(false);
    impl.SetScript(&go.AddComponent<FarmScript>());
    EXPECT_FLOAT_EQ(impl.WorldScale(), 1.0f);
  }
}

TEST_F(FarmTest, LockingByClick) {
  FarmScript& f = Farm();
  // Born 5 s ago on a path of ten, the fish is at (512, 288) in path units, which is the screen
  // centre (667, 375) clicked below.
  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD() - 5000, kForever);  // mid-screen
  FishScript* fish = LastFish();
  Take();
  EXPECT_FALSE(f.LockFish({100, 700}));  // empty water
  EXPECT_TRUE(f.LockFish({667, 375}));
  EXPECT_EQ(FishScript::LockedFish(), fish);
  EXPECT_FALSE(f.LockFish({100, 700}));  // a miss keeps the lock
  EXPECT_EQ(FishScript::LockedFish(), fish);
  EXPECT_TRUE(f.LockFish({667, 375}));  // the same fish again: nothing new reported
  // The reports of both hits are taken together, so a second OnLock for the same fish would show
  // up here.
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnLock"}));
  EXPECT_TRUE(f.LockDirectFish(fish));  // direct locking starts over
  EXPECT_EQ(Take(), (std::vector<std::string>{"RecSmall.OnUnlock(false)", "RecSmall.OnLock"}));
  EXPECT_FALSE(f.LockDirectFish(nullptr));
  f.ClearLockFish();
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
}

// A running shake cannot be replaced by another one, but a bottom change stops it and puts the
// camera back where it was.
TEST_F(FarmTest, ShakeIsIgnoredWhileShakingAndEndedByABottomChange) {
  FarmScript& f = Farm();
  gh::Vec3 origin = f.MainCamera->transform().localPosition();
  f.Shake(0.3f, 1.0f);
  Advance(0.1);
  EXPECT_TRUE(f.IsShaking());
  gh::Vec3 moved = f.MainCamera->transform().localPosition();
  EXPECT_NE(moved, origin);
  // The factor leaves room for movement on two axes: 0.3 on both makes 0.424, still below 0.45.
  EXPECT_LE(glm::length(moved - origin), 0.3f * 1.5f);
  f.Shake(5.0f, 10.0f);  // ignored
  // This passes the end of the first shake. Had the second been accepted, its 10 s would still be
  // running.
  Advance(1.0);
  EXPECT_FALSE(f.IsShaking());
  EXPECT_EQ(f.MainCamera->transform().localPosition(), origin);

  f.Shake(0.3f, 1.0f);
  Advance(0.1);
  f.SetBottom("BottomReef");
  EXPECT_FALSE(f.IsShaking());
  // One more frame checks that no leftover of the shake moves the camera again.
  Advance(kFrame);
  EXPECT_EQ(f.MainCamera->transform().localPosition(), origin);
}

TEST_F(FarmTest, BottomsCoverTheScreenAndSlideInBehindTheWave) {
  world.application().screen = {2340, 1080, 320};
  FarmScript& f = Farm();
  f.SetBottom("BottomReef");
  gh::GameObject* reef = f.CurrentBottom.Get();
  ASSERT_NE(reef, nullptr);
  gh::Bounds b = reef->GetComponent<gh::SpriteRenderer>()->bounds();
  float o = f.MainCamera->orthographicSize;
  // Half the width is half the height times the aspect ratio: about 3.078 * 2340 / 1080 = 6.67.
  EXPECT_NEAR(b.extents.x, o * 2340.0f / 1080.0f, 1e-3);
  EXPECT_NEAR(b.extents.y, o, 1e-3);
  f.SetBottom("BottomReef");  // setting it again keeps it covering the screen
  b = f.CurrentBottom->GetComponent<gh::SpriteRenderer>()->bounds();
  EXPECT_NEAR(b.extents.x, o * 2340.0f / 1080.0f, 1e-3);
  int firstOrder = f.CurrentBottom->GetComponent<gh::SpriteRenderer>()->sortingOrder;

  f.ChangeBottom("BottomCave", 2.0f);
  EXPECT_TRUE(f.Wave->gameObject().activeSelf());
  gh::GameObject* cave = nullptr;
  // Old and new bottom hang under the same parent during the slide, so the new one is looked up by
  // name.
  for (gh::Transform* t : f.Bottom->transform().children())
    if (t->gameObject().name() == "BottomCave") cave = &t->gameObject();
  ASSERT_NE(cave, nullptr);
  EXPECT_TRUE(cave->activeSelf());
  EXPECT_GT(cave->transform().localPosition().x, 0);  // starts beyond the right edge
  EXPECT_GT(cave->GetComponent<gh::SpriteRenderer>()->sortingOrder,
            firstOrder);  // drawn above the old one
  // A little more than the 2 s of the change, so that both the slide and the handover are over.
  Advance(2.2);
  EXPECT_FLOAT_EQ(cave->transform().localPosition().x, 0);
  EXPECT_EQ(f.CurrentBottom.Get(), cave);
  EXPECT_FALSE(f.Wave->gameObject().activeSelf());   // swept past the left edge and hidden
  EXPECT_EQ(f.Bottom->transform().childCount(), 1);  // the reef went back to its pool
}

TEST_F(FarmTest, ABottomThatIsGoneOrCannotBeMadeLeavesTheFarmWorking) {
  FarmScript& f = Farm();
  f.SetBottom("BottomReef");
  gh::GameObject* reef = f.CurrentBottom.Get();
  // The new bottom has to be made before the old one is given up, otherwise a failed creation
  // would leave the farm without any.
  EXPECT_ANY_THROW(f.SetBottom("NoSuchBottom"));  // the shown bottom stays
  EXPECT_EQ(f.CurrentBottom.Get(), reef);
  EXPECT_TRUE(reef->activeInHierarchy());
  // Destroyed behind the farm's back, then changed: with and without time.
  for (float duration : {0.0f, 1.0f}) {
    // Destroying it through the world bypasses the farm, and the reference turns empty by itself.
    // The change must therefore work without an old bottom to hand back.
    world.Destroy(*f.CurrentBottom.Get());
    Advance(0.1);
    EXPECT_FALSE(f.CurrentBottom);
    f.ChangeBottom("BottomCave", duration);
    Advance(1.2);
    ASSERT_TRUE(f.CurrentBottom) << duration;
    EXPECT_EQ(f.CurrentBottom->name(), "BottomCave");
  }
}

TEST_F(FarmTest, ABottomChangeWithoutTimeHappensAtOnce) {
  FarmScript& f = Farm();
  f.SetBottom("BottomReef");
  for (float duration : {0.0f, -1.0f}) {
    // Picks whichever bottom is not shown, so both passes make a real change: reef to cave with 0,
    // cave to reef with -1.
    const char* next = f.CurrentBottom->name() == "BottomReef" ? "BottomCave" : "BottomReef";
    f.ChangeBottom(next, duration);
    ASSERT_TRUE(f.CurrentBottom);
    EXPECT_EQ(f.CurrentBottom->name(), next) << duration;
    EXPECT_TRUE(f.CurrentBottom->activeInHierarchy());
    EXPECT_EQ(f.CurrentBottom->transform().localPosition(), gh::Vec3(0));
    EXPECT_EQ(f.Bottom->transform().childCount(), 1);  // the old one went back at once
    EXPECT_FALSE(f.Wave->gameObject().activeSelf());
    // A slide started in spite of the missing time would have moved the bottom by now.
    Advance(0.5);
    EXPECT_EQ(f.CurrentBottom->transform().localPosition(), gh::Vec3(0));  // and stays in place
    EXPECT_EQ(f.Bottom->transform().childCount(), 1);
  }
}

TEST_F(FarmTest, EffectsGoBackAfterTheirTime) {
  FarmScript& f = Farm();
  f.ShowEffect("Splash", 0.5f, {1, 2, 0});
  ASSERT_EQ(f.EffectParent->transform().childCount(), 1);
  EXPECT_EQ(f.EffectParent->transform().GetChild(0)->position(), gh::Vec3(1, 2, 0));
  // Just past the effect's half second. The pool held nothing prepared by this fixture, so the one
  // idle splash is the effect that was shown.
  Advance(0.6);
  EXPECT_EQ(f.EffectParent->transform().childCount(), 0);
  EXPECT_EQ(FarmFactory::FindPool("Splash")->idleCount(), 1);
}

TEST_F(FarmTest, ClearAllHandsEverythingBackButTheBottom) {
  FarmScript& f = Farm();
  f.SetSeats({{667, 40}});
  f.SetGun(0, "RecGun");
  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD(), kForever);
  f.CreateFish("RecSmall", {}, 1, 1, 0, FarmScript::NowD(), kForever);
  f.FireBullet(0, "RecBullet", {}, 90, 3);
  // Five seconds have not passed when the farm is cleared, so it is ClearAll that takes the effect
  // back and not its timer.
  f.ShowEffect("Splash", 5, {0, 0, 0});
  f.SetBottom("BottomReef");
  f.LockDirectFish(LastFish());
  f.ClearAll();
  // The lock is dropped along with the fish, which would otherwise stay locked while it lies in
  // the pool.
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
  EXPECT_EQ(f.FishParent->transform().childCount(), 0);
  EXPECT_EQ(f.BulletParent->transform().childCount(), 0);
  EXPECT_EQ(f.EffectParent->transform().childCount(), 0);
  // The seat objects themselves survive and only lose their guns.
  EXPECT_EQ(f.Seats[0]->childCount(), 0);
  EXPECT_EQ(f.Bottom->transform().childCount(), 1);
}

TEST_F(FarmTest, ScreenAndWorldConvertBothWays) {
  FarmScript& f = Farm();
  IFarm* impl = f.Implementation();
  // With 0.01 units per pixel, y = 100 gives (100 - 375) * 0.01 = -2.75, and the way back must
  // return the same pixel.
  gh::Vec3 w = impl->CalculatePosition(f.MainCamera, {1000, 100});
  gh::Vec2 s = f.CalculateScreenPoint(w);
  EXPECT_NEAR(s.x, 1000, 1e-3);
  EXPECT_NEAR(s.y, 100, 1e-3);
  EXPECT_NEAR(w.y, -2.75f, 1e-4);
}

}  // namespace
}  // namespace Game::testing_scene::farm_test
