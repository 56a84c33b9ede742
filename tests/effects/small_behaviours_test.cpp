// Small behaviours on the virtual clock: click timings from pointer
// notifications, the delay switch, movers and per-frame animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/animations.h"
#include "effects/click_event.h"
#include "effects/delay.h"
#include "effects/move_object.h"
#include "effects/small_behaviours.h"
#include "effects/test_behaviours.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/pointer_input2d.h"
#include "platform/render/sprite_renderer.h"

namespace Game {
namespace {

// Exercises small components on a world ticked in fixed 1/60 s steps, so half-second waits cost no
// real waiting and land on the same frame every run. In the click tests, presses and releases
// enter through PointerInput2D, reach the ClickEvent on a 1 x 1 box, and come out as words in a
// log whose order is compared. The other tests put components on objects, advance the world and
// read back transforms, active flags, colours or log lines. The last one builds its components
// from template text, which needs their types registered first.
constexpr double kFrame = 1.0 / 60.0;

void Advance(gh::World& world, double seconds) {
  // Ticks whole frames and rounds a part frame up. The 1e-9 margin absorbs the rounding error of
  // the running sum, which could otherwise leave t just under the end and add a tick: 3 * kFrame
  // must give exactly three.
  for (double t = 0; t < seconds - 1e-9; t += kFrame) world.Tick(kFrame);
}

class ClickEventTest : public testing::Test {
 protected:
  // The input takes the world, so the world has to stay declared before it.
  ClickEventTest() : input(world) {
    button.AddComponent<gh::BoxCollider2D>();  // 1 x 1 around the origin
    click = &ClickEvent::Get(button);
    // Builds a handler that logs its word and checks that the event names the button as its
    // source.
    auto record = [this](const char* what) {
      return ClickEvent::VoidDelegate([this, what](gh::GameObject* go) {
        EXPECT_EQ(go, &button);
        log.push_back(what);
      });
    };
    click->onClick = record("click");
    click->onDoubleClick = record("double");
    click->onLongPress = record("long");
    click->onMouseDown = record("down");
    click->onMouseUp = record("up");
  }
  // Holds for one frame only, far below the long press time. No tick follows the release, so the
  // click and up reports must arrive during the Release call itself.
  void Tap() {
    input.Press({0, 0});
    world.Tick(kFrame);
    input.Release({0, 0});
  }

  gh::World world;
  gh::GameObject& button = world.CreateGameObject("button");
  gh::PointerInput2D input;
  ClickEvent* click = nullptr;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ClickEventTest, GetAddsTheComponentOnce) {
  // The fixture has already called Get once, so this second call must find that component instead
  // of adding another.
  EXPECT_EQ(&ClickEvent::Get(button), click);
  EXPECT_EQ(button.GetComponents<ClickEvent>().size(), 1u);
}

TEST_F(ClickEventTest, HoldingReportsOneLongPressAndNoClick) {
  input.Press({0, 0});
  // 27 frames, just short of the 0.5 s a long press takes.
  Advance(world, 0.45);
  EXPECT_EQ(log, (Log{"down"}));
  Advance(world, 0.15);  // 0.6 s held: the long press came at 0.5 s, once
  EXPECT_EQ(log, (Log{"down", "long"}));
  input.Release({0, 0});
  EXPECT_EQ(log, (Log{"down", "long", "up"}));  // the long press took the click's place
}

TEST_F(ClickEventTest, QuickSecondClickIsADoubleClick) {
  Tap();
  // With the frame inside Tap, the presses lie about 0.22 s apart, inside the double-click window.
  Advance(world, 0.2);
  Tap();
  Advance(world, 0.1);
  Tap();  // a third quick click is a double click again
  EXPECT_EQ(log, (Log{"down", "click", "up", "down", "double", "up", "down", "double", "up"}));

  log.clear();
  // Half a second is past the window, so the next tap counts as a first click again.
  Advance(world, 0.5);
  Tap();
  EXPECT_EQ(log, (Log{"down", "click", "up"}));
}

TEST_F(ClickEventTest, WithoutADoubleClickHandlerBothAreClicks) {
  // Same timing as a double click, but with nobody to receive it the second tap must not be lost.
  click->onDoubleClick = nullptr;
  Tap();
  Advance(world, 0.2);
  Tap();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click"), 2);
}

TEST_F(ClickEventTest, MovingOffTheObjectCancelsTheLongPressAndTheClick) {
  input.Press({0, 0});
  // The box ends at x 0.5, so this leaves it. The release out there is still reported to the
  // pressed object as up.
  input.Move({3, 0});
  Advance(world, 1.0);
  input.Release({3, 0});
  EXPECT_EQ(log, (Log{"down", "up"}));
}

TEST_F(ClickEventTest, TimesAreRealTime) {
  world.SetTimeScale(0);  // game time stands still, the long press still comes
  input.Press({0, 0});
  Advance(world, 0.6);
  EXPECT_EQ(log, (Log{"down", "long"}));
}

TEST(SmallBehaviours, DelayHidesItsObjectThenShowsIt) {
  gh::World world;
  gh::GameObject& go = world.CreateGameObject("late");
  // The first tick hides the object. It is still hidden after about 0.42 s and back after about
  // 0.57 s, so the wait has to go on while the object is inactive.
  go.AddComponent<Delay>().delayTime = 0.5f;
  world.Tick(kFrame);
  EXPECT_FALSE(go.activeSelf());
  Advance(world, 0.4);
  EXPECT_FALSE(go.activeSelf());
  Advance(world, 0.15);
  EXPECT_TRUE(go.activeSelf());
}

TEST(SmallBehaviours, MoveObjectStopsAtItsTargetOrHides) {
  for (bool hide : {false, true}) {
    gh::World world;
    gh::GameObject& go = world.CreateGameObject("mover");
    auto& mover = go.AddComponent<MoveObject>();
    mover.HideAfterMoveOver = hide;
    // Starts inactive to show that MoveFromTo activates the object itself.
    go.SetActive(false);
    // The last argument is a speed: 5 units a second puts x at 5 after 1 s and covers the 10 units
    // in 2 s.
    mover.MoveFromTo({0, 0, 0}, {10, 0, 0}, 5);
    EXPECT_TRUE(go.activeSelf());
    Advance(world, 1.0);
    EXPECT_NEAR(go.transform().localPosition().x, 5, 0.1);
    Advance(world, 1.1);
    if (hide) {
      // Hiding takes the place of the final step onto the target, so x stays below 10.
      EXPECT_FALSE(go.activeSelf());
      EXPECT_LT(go.transform().localPosition().x, 10.0f);  // last place before the target
    } else {
      EXPECT_FLOAT_EQ(go.transform().localPosition().x, 10);
      EXPECT_FALSE(mover.enabled());
    }
  }
}

TEST(SmallBehaviours, PingPongScaleSwingsBetweenBaseAndBasePlusDuration) {
  gh::World world;
  gh::GameObject& go = world.CreateGameObject("pulse");
  auto& anim = go.AddComponent<PingPongScaleAnimation>();
  anim.duration = 0.2f;
  anim.x = 1;
  // Both start outside the swing, so the first sample replaces them.
  float lo = 10, hi = -10;
  for (int i = 0; i < 120; ++i) {
    world.Tick(kFrame);
    float s = go.transform().localScale().x;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
    EXPECT_FLOAT_EQ(go.transform().localScale().y, 1);  // y and z run at 0 times game time
  }
  // The scale moves 1/60, about 0.017, per frame, so samples come within 0.02 of each end.
  EXPECT_NEAR(lo, 1.0f, 0.02f);
  EXPECT_NEAR(hi, 1.2f, 0.02f);
  EXPECT_NEAR(anim.PingPong(0.2f), 0.2f, 1e-6);
  EXPECT_NEAR(anim.PingPong(0.4f), 0.0f, 1e-6);
  // 0.5 is one full period of 0.4 plus 0.1, on the rising half.
  EXPECT_NEAR(anim.PingPong(0.5f), 0.1f, 1e-6);  // period 0.4 s
}

TEST(SmallBehaviours, RotateAndKeepHeight) {
  gh::World world;
  gh::GameObject& go = world.CreateGameObject("spin");
  go.AddComponent<RotateAnimation>().z = 90;
  auto& keep = go.AddComponent<KeepPositionY>();
  keep.keepY = 2;
  // Only 0.005 away from keepY.
  go.transform().SetPosition({1, 2.005f, 3});
  Advance(world, 1.0);
  EXPECT_NEAR(go.transform().eulerAngles().z, 90, 0.5);
  EXPECT_FLOAT_EQ(go.transform().position().y, 2.005f);  // within 0.01: left where it is
  // Now 3 away: one tick brings y to 2 and must leave x and z alone.
  go.transform().SetPosition({1, 5, 3});
  world.Tick(kFrame);
  EXPECT_EQ(go.transform().position(), gh::Vec3(1, 2, 3));
}

TEST(SmallBehaviours, TestHelpersTintAndLog) {
  gh::World world;
  gh::GameObject& root = world.CreateGameObject("root");
  gh::GameObject& child = world.CreateGameObject("child", &root.transform());
  // The tint has to reach inactive children too.
  child.SetActive(false);
  auto& sprite = child.AddComponent<gh::SpriteRenderer>();
  auto& tint = root.AddComponent<TestMono>();
  tint.color = {1, 0, 0, 1};
  tint.Apply();
  EXPECT_EQ(sprite.material()->color(), (gh::Color{1, 0, 0, 1}));

  gh::LogCapture logs;
  // Logs once per frame, so three ticks give three lines. The capture must exist before them.
  root.AddComponent<TestScript>();
  Advance(world, 3 * kFrame);
  EXPECT_EQ(logs.Count(gh::LogLevel::Info, "------------- debug --------------"), 3u);
}

TEST(SmallBehaviours, TemplatesNameThem) {
  gh::World world;
  RegisterSmallBehaviours(world.components());
  world.templates().AddFromText(R"({"name": "Wave", "components": [
      {"type": "WaveScript", "fields": {"Width": 3, "CenterOffset": 1.5, "HideAfterMoveOver": true}},
      {"type": "ClickEvent", "fields": {"doubleClickTime": 0.25}}]})");
  gh::GameObject& wave = world.Instantiate("Wave");
  auto* w = wave.GetComponent<WaveScript>();
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->Width, 3);
  EXPECT_FLOAT_EQ(w->CenterOffset, 1.5f);
  EXPECT_TRUE(w->HideAfterMoveOver);
  EXPECT_FLOAT_EQ(wave.GetComponent<ClickEvent>()->doubleClickTime, 0.25f);
}

}  // namespace
}  // namespace Game
