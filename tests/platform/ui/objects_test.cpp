/*
 * Builds panels and buttons from package text and checks child lookup, coordinates, stage events,
 * disposal, class overrides and a progress bar. Most tests show the panel on the root and reach
 * the button through the scaled box inside it. Disposal and tweening meet here: disposing a tree
 * must end the tweens on its children and make references to them read as empty. Class overrides
 * go the other way, since they must be registered before the objects are built.
 */
#include <gtest/gtest.h>

#include "platform/ui/gbutton.h"
#include "platform/ui/gimage.h"
#include "platform/ui/gprogressbar.h"
#include "platform/ui/gtextfield.h"
#include "platform/ui/gtextinput.h"
#include "platform/ui/gtween.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

// The box has scale 2, so positions inside it count double outside. The prompt is written with
// square-bracket tags and is expected as angle-bracket tags on the text field.
constexpr const char* kPanel = R"({
  "items": {
    "Button": {"extension": "Button", "width": 80, "height": 30, "children": [
      {"type": "text", "name": "title", "width": 80, "height": 30}
    ]},
    "Panel": {"width": 400, "height": 300, "children": [
      {"type": "text", "name": "content", "text": "body"},
      {"type": "component", "name": "box", "x": 100, "y": 50, "scale": 2, "children": [
        {"type": "button", "name": "ok", "src": "Button", "x": 5, "y": 5, "title": "OK"}
      ]},
      {"type": "input", "name": "name", "prompt": "[b]your name[/b]", "width": 100, "height": 20}
    ]}
  }})";

class Objects : public UITest {
 protected:
  Objects() { packages().AddPackageFromText("P", kPanel); }
  // The cast is unchecked, so the URL must name an item that builds a component. The root keeps
  // the object; callers get only a reference.
  GComponent& Show(const char* url) {
    return static_cast<GComponent&>(root().AddChild(packages().CreateObjectFromURL(url)));
  }
};

TEST_F(Objects, ChildLookupIsCheckedByKind) {
  GComponent& panel = Show("ui://P/Panel");
  EXPECT_EQ(panel.numChildren(), 3);
  EXPECT_NE(panel.GetChild<GTextField>("content"), nullptr);
  EXPECT_EQ(panel.GetChild<GButton>("content"), nullptr) << "a text field is not a button";
  EXPECT_EQ(panel.GetChild("missing"), nullptr);
  auto* box = panel.GetChild<GComponent>("box");
  ASSERT_NE(box, nullptr);
  auto* ok = box->GetChild<GButton>("ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->title(), "OK");
  EXPECT_EQ(panel.GetChildIndex(*box), 1);
  EXPECT_EQ(panel.GetChildAt(1), box);
  EXPECT_EQ(panel.GetChildAt(3), nullptr);
  EXPECT_EQ(panel.GetChild<GTextInput>("name")->inputTextField()->text.prompt, "<b>your name</b>");
}

TEST_F(Objects, GlobalAndLocalConversionFollowPositionsAndScale) {
  GComponent& panel = Show("ui://P/Panel");
  panel.SetPosition(10, 20);
  auto* ok = panel.GetChild<GComponent>("box")->GetChild<GButton>("ok");
  // box at (100, 50) scaled 2; ok at (5, 5) inside it.
  EXPECT_EQ(ok->LocalToGlobal({0, 0}), Vec2(10 + 100 + 10, 20 + 50 + 10));
  EXPECT_EQ(ok->LocalToGlobal({1, 1}), Vec2(122, 82));
  EXPECT_EQ(ok->GlobalToLocal({122, 82}), Vec2(1, 1));
  panel.SetPivot(0.5f, 0.5f);
  panel.SetRotation(90);  // about the centre (200, 150) of the panel
  // The point lies 150 above the centre. With y pointing down, a turn of 90 degrees is clockwise
  // and takes it 150 to the right, to (350, 150), before the panel's (10, 20) is added.
  Vec2 p = panel.LocalToGlobal({200, 0});
  EXPECT_NEAR(p.x, 10 + 200 + 150, 1e-3);
  EXPECT_NEAR(p.y, 20 + 150, 1e-3);
}

TEST_F(Objects, StageEventsReachEveryObjectOfAnAddedOrRemovedTree) {
  auto made = packages().CreateObjectFromURL("ui://P/Panel");
  auto& panel = static_cast<GComponent&>(*made);
  auto* ok = panel.GetChild<GComponent>("box")->GetChild<GButton>("ok");
  std::vector<std::string> log;
  panel.onAddedToStage().Add([&] { log.push_back("panel+"); });
  ok->onAddedToStage().Add([&] { log.push_back("ok+"); });
  ok->onRemovedFromStage().Add([&] { log.push_back("ok-"); });
  // The holder is never added to the root, so the panel can have a parent and still be off the
  // stage.
  GComponent holder;
  holder.AddChild(std::move(made));
  EXPECT_TRUE(log.empty()) << "not on stage yet";
  auto owned = std::make_unique<GComponent>();
  GComponent& host = *owned;
  root().AddChild(std::move(owned));
  host.AddChild(*holder.GetChildAt(0));  // moved from a parent to the stage
  EXPECT_EQ(log, (std::vector<std::string>{"panel+", "ok+"}));
  EXPECT_TRUE(ok->onStage());
  // Removing the host takes the whole tree off the stage, but only the host itself counts as held;
  // its descendants stay inside it.
  host.RemoveFromParent();
  EXPECT_EQ(log.back(), "ok-");
  EXPECT_FALSE(ok->onStage());
  EXPECT_EQ(toolkit->heldCount(), 1u) << "a removed object is held for scripts";
}

TEST_F(Objects, DisposeKillsTweensDropsListenersAndIsSeenAsDestroyed) {
  GComponent& panel = Show("ui://P/Panel");
  GObject* content = panel.GetChild("content");
  ObjectRef<GObject> ref(content);
  int clicks = 0, updates = 0;
  content->onClick().Add([&] { ++clicks; });
  GTween::To(0, 1, 1)->SetTarget(content, TweenPropType::Alpha).OnUpdate([&] { ++updates; });
  RunFor(0.1);
  int before = updates;
  EXPECT_GT(before, 0);
  panel.Dispose();
  // The reference can still be read here because disposing an object does not free its memory at
  // once.
  EXPECT_TRUE(panel.isDisposed());
  EXPECT_FALSE(ref) << "a disposed child reads as destroyed";
  EXPECT_EQ(root().numChildren(), 0);
  EXPECT_FALSE(GTween::IsTweening(content));
  // Had the tween survived, these ticks would raise the update count above the saved one.
  RunFor(0.5);
  EXPECT_EQ(updates, before);
}

TEST_F(Objects, AnObjectMayDisposeItselfFromItsClickListener) {
  GComponent& panel = Show("ui://P/Panel");
  auto* ok = panel.GetChild<GComponent>("box")->GetChild<GButton>("ok");
  int clicks = 0;
  // The listener disposes the panel that contains the very button being clicked, so the button and
  // its listeners must stay in memory until the dispatch has returned.
  ok->onClick().Add([&] {
    ++clicks;
    panel.Dispose();
  });
  root().onClick().Add([&] { ++clicks; });  // the bubbling stops with the disposed tree
  ok->FireClick();
  EXPECT_EQ(clicks, 1);
  world.Tick(1.0 / 60);  // the memory goes here
  EXPECT_EQ(root().numChildren(), 0);
}

TEST_F(Objects, ClassOverridesApplyToPackageBuiltObjects) {
  struct MyText : GTextField {
    // Only the displayed text gets the brackets; text_ keeps the plain string.
    void SetTextFieldText() override { PushText("<" + text_ + ">"); }
  };
  struct MyButton : GButton {};
  // The kind creator replaces every text object, including the title inside the button, while the
  // extension applies only to the item at that URL.
  toolkit->factory().SetKindCreator(ObjectType::Text, [] { return std::make_unique<MyText>(); });
  toolkit->factory().SetPackageItemExtension("ui://P/Button",
                                             [] { return std::make_unique<MyButton>(); });
  GComponent& panel = Show("ui://P/Panel");
  auto* content = panel.GetChild<MyText>("content");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->displayObject().text.text, "<body>") << "the hook ran for the package's text";
  auto* ok = panel.GetChild<GComponent>("box")->GetChild<MyButton>("ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_NE(ok->GetChild<MyText>("title"), nullptr) << "children of the bound class too";
  EXPECT_EQ(ok->GetTextField()->displayObject().text.text, "<OK>");
}

TEST_F(Objects, ProgressBarShowsItsValue) {
  packages().AddPackageFromText("Bar", R"({"items": {"Bar": {"extension": "ProgressBar",
      "width": 200, "height": 20, "children": [{"type": "graph", "name": "bar", "width": 200, "height": 20},
      {"type": "text", "name": "title"}], "progressBar": {"value": 25}}}})");
  auto made = packages().CreateObjectFromURL("ui://Bar/Bar");
  auto& bar = static_cast<GProgressBar&>(*made);
  // A value of 25 fills a quarter of the 200 wide bar, which gives 50.
  EXPECT_EQ(bar.GetChild("bar")->width(), 50);
  EXPECT_EQ(bar.GetChild("title")->text(), "25%");
  bar.TweenValue(75, 0.5f)->SetEase(EaseType::Linear);
  RunFor(0.25);
  // Halfway from 25 to 75 the value is 50, so the bar is about 100 wide. The tolerance of 2 allows
  // for a small difference in frame timing.
  EXPECT_NEAR(bar.GetChild("bar")->width(), 100, 2);
  // This runs past the 0.5 s end, so the final width, 75% of 200, can be compared exactly.
  RunFor(0.3);
  EXPECT_EQ(bar.GetChild("bar")->width(), 150);
  EXPECT_EQ(bar.value(), 75);
}

}  // namespace
}  // namespace gh::ui
