/*
 * Checks tweens, named transitions and blur filters in simulated time. Tweens advance only when
 * the world ticks, so a test runs a known number of 60 Hz frames and then reads the value,
 * callback counts or paint counts. Values on the way are compared with a tolerance, since they
 * depend on frame steps, and end values as equal floats.
 */
#include <gtest/gtest.h>

#include "platform/ui/filter.h"
#include "platform/ui/gimage.h"
#include "platform/ui/gtween.h"
#include "platform/ui/transition.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

using Tweens = UITest;

TEST_F(Tweens, ValueTweenReportsValuesAtGivenTimesAndCompletesOnce) {
  std::vector<float> values;
  int completed = 0;
  float last = -1;
  auto tweener = GTween::To(10, 30, 1.0f);
  tweener->SetEase(EaseType::Linear)
      .OnUpdate([&](const GTweenerPtr& t) { last = t->value(); })
      .OnComplete([&] { ++completed; });
  // 15 frames of a 1 s linear tween: 10 + 20 × 0.25 = 15.
  RunFor(0.25);
  EXPECT_NEAR(last, 15, 0.05);
  RunFor(0.25);
  EXPECT_NEAR(tweener->value(), 20, 0.05);
  // Brings the total to 66 frames, past the 60 the tween lasts. The last update must land on 30
  // without overshooting, and the extra frames must not complete it again.
  RunFor(0.6);
  EXPECT_FLOAT_EQ(last, 30);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tweener->isActive());
}

TEST_F(Tweens, EasesMapOntoTheEngineEases) {
  // The two enums put the words in opposite order, so a mapping by position or by name would be
  // easy to get wrong.
  EXPECT_EQ(ToEase(EaseType::QuadOut), Ease::OutQuad);
  EXPECT_EQ(ToEase(EaseType::BounceInOut), Ease::InOutBounce);
  auto t = GTween::To(0, 100, 1.0f);
  t->SetEase(EaseType::QuadOut);
  RunFor(0.5);
  // Halfway, the eased fraction is 1 - 0.5 × 0.5 = 0.75, so about 75 is expected where a linear
  // tween would give 50.
  EXPECT_NEAR(t->value(), 100 * EvaluateEase(Ease::OutQuad, 0.5f), 1.0);
}

TEST_F(Tweens, KilledWithTheirTarget) {
  GImage& image = root().Add<GImage>();
  int updates = 0, completes = 0;
  GTween::To(0, 1, 1)->SetTarget(&image, TweenPropType::Alpha).OnUpdate([&] { ++updates; });
  GTween::To(0, 1, 1)->SetTarget(&image).OnComplete([&] { ++completes; });
  GTween::To(0, 1, 1)->SetTarget(&root());  // another target survives
  RunFor(0.1);
  EXPECT_TRUE(GTween::IsTweening(&image));
  // Counts both tweens on the image, whatever property they drive, and leaves the one on the root
  // alone.
  EXPECT_EQ(GTween::Kill(&image), 2);
  int seen = updates;
  // Longer than the 1 s tweens, so one that had survived the kill would have updated and completed
  // by now.
  RunFor(1.2);
  EXPECT_EQ(updates, seen);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(GTween::IsTweening(&image));

  GTween::To(0, 1, 1)->SetTarget(&image).OnComplete([&] { ++completes; });
  EXPECT_EQ(GTween::Kill(&image, true), 1) << "kill with completion";
  EXPECT_EQ(completes, 1);
}

TEST_F(Tweens, TransitionsPlayByName) {
  GComponent& com = root().Add<GComponent>();
  // Neither end of the fade, so the drop to 0 straight after Play shows that the start value is
  // applied before any tick.
  com.SetAlpha(0.3f);
  auto fade = std::make_unique<Transition>(com, "fadeIn");
  fade->items.push_back({"", TweenPropType::Alpha, 0, 0.5f, 0, 1, EaseType::Linear});
  com.AddTransition(std::move(fade));
  // fade was moved into the component and is now empty, so the transition is reached by name; an
  // unknown name gives null.
  EXPECT_EQ(com.GetTransition("fadeOut"), nullptr);
  int done = 0;
  com.GetTransition("fadeIn")->Play([&] { ++done; });
  EXPECT_FLOAT_EQ(com.alpha(), 0) << "items start at their from value";
  RunFor(0.25);
  EXPECT_NEAR(com.alpha(), 0.5f, 0.05);
  RunFor(0.4);
  EXPECT_FLOAT_EQ(com.alpha(), 1);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(com.GetTransition("fadeIn")->playing());
}

using Filters = UITest;

TEST_F(Filters, TheSlotDisposesTheFilterItReplaces) {
  GImage& image = root().Add<GImage>();
  image.SetSize(64, 32);
  // The test keeps its own shared pointer, so the filter can still be examined and used again
  // after the slot lets go of it.
  auto first = std::make_shared<BlurFilter>();
  image.SetFilter(first);
  // The filter attaches to the display object, not to the GImage that holds the slot.
  EXPECT_EQ(first->target(), &image.displayObject());
  EXPECT_TRUE(image.displayObject().paintingMode());
  EXPECT_EQ(image.displayObject().paintingTexture().width, 64);

  world.Tick(1.0 / 60);
  world.Tick(1.0 / 60);
  EXPECT_EQ(first->blurredPaints(), 2u) << "painted (headless) once a frame";
  first->blurSize = 0.005f;
  world.Tick(1.0 / 60);
  EXPECT_EQ(first->blurredPaints(), 2u) << "too weak to blur";

  auto second = std::make_shared<BlurFilter>();
  image.SetFilter(second);
  EXPECT_EQ(first->target(), nullptr) << "replaced: disposed";
  EXPECT_EQ(image.filter(), second);
  image.SetFilter(nullptr);
  EXPECT_EQ(second->target(), nullptr);
  EXPECT_FALSE(image.displayObject().paintingMode());
  image.SetFilter(first);  // a disposed filter can be used again (pools)
  EXPECT_EQ(first->target(), &image.displayObject());
  image.Dispose();
  EXPECT_EQ(first->target(), nullptr) << "disposing the object disposes its filter";
}

}  // namespace
}  // namespace gh::ui
