/*
 * Feeds presses, moves and releases to a pointer source and checks whether the UI or the scene
 * behind it receives them. The fixture puts one check button on the root and records clicks and
 * scene calls in two lists that the tests read. A touch that hits the button becomes UI events,
 * which bubble from the innermost object to the root; other touches reach the scene callbacks in
 * world coordinates.
 */
#include <gtest/gtest.h>

#include "platform/ui/gbutton.h"
#include "platform/ui/gimage.h"
#include "platform/ui/pointer_source.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

class Input : public UITest {
 protected:
  Input() : pointer(*toolkit) {
    packages().AddPackageFromText("P", R"({"items": {"Button": {"extension": "Button",
        "width": 100, "height": 40, "button": {"mode": "Check"},
        "children": [{"type": "image", "name": "bg", "image": "bg.png", "width": 100, "height": 40}]}}})");
    button =
        static_cast<GButton*>(&root().AddChild(packages().CreateObjectFromURL("ui://P/Button")));
    button->SetPosition(100, 200);
    // The selected state is copied inside the listener because only there can a test see whether
    // it changed before or after the click was sent.
    button->onClick().Add([this](const EventContextPtr& c) {
      clicks.push_back(c->inputEvent.position());
      selectedAtClick = button->selected();
    });
    pointer.SetScene({[this](Vec2 p) { scene.push_back("press " + Text(p)); },
                      [this](Vec2 p) { scene.push_back("move " + Text(p)); },
                      [this](Vec2 p) { scene.push_back("release " + Text(p)); }},
                     [](Vec2 screen) { return std::optional<Vec2>(screen / 100.0f); });
  }
  // std::to_string prints six decimals, which is why the expected scene entries read like
  // 0.100000.
  static std::string Text(Vec2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

  PointerSource pointer;
  GButton* button = nullptr;
  std::vector<Vec2> clicks;
  std::vector<std::string> scene;
  bool selectedAtClick = false;
};

TEST_F(Input, AReleaseOverThePressedButtonClicksIt) {
  std::vector<std::string> touches;
  button->onTouchBegin().Add([&] { touches.push_back("begin"); });
  button->onTouchEnd().Add([&] { touches.push_back("end"); });
  pointer.Down({110, 210});
  EXPECT_TRUE(pointer.pressedOnUI());
  // The pointer leaves the button, which covers (100, 200) to (200, 240), and comes back. Only the
  // place of the release decides the click.
  pointer.Move({300, 300});
  pointer.Move({150, 220});
  pointer.Up({150, 220});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], Vec2(150, 220));
  EXPECT_TRUE(selectedAtClick) << "a check button changes state before its listeners run";
  EXPECT_EQ(touches, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(scene.empty()) << "the UI took the touch";

  pointer.Down({110, 210});
  pointer.Up({500, 500});  // released elsewhere: no click
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_TRUE(button->selected());
}

TEST_F(Input, WhatTheUIDoesNotTakeGoesToTheScene) {
  pointer.Down({10, 100});
  pointer.Move({20, 100});
  pointer.Up({30, 100});
  // Screen 600 high: toolkit y 100 is screen y 500; the world is screen / 100.
  EXPECT_EQ(scene, (std::vector<std::string>{"press 0.100000,5.000000", "move 0.200000,5.000000",
                                             "release 0.300000,5.000000"}));
  // The press and release now pass through the button to the scene, adding two entries to the
  // three above.
  button->SetTouchable(false);
  pointer.Down({110, 210});
  pointer.Up({110, 210});
  EXPECT_TRUE(clicks.empty()) << "untouchable objects let touches through";
  EXPECT_EQ(scene.size(), 5u);
  button->SetTouchable(true);
  button->SetVisible(false);
  EXPECT_EQ(pointer.ObjectAt({110, 210}), nullptr);
}

// The initiator stays the object that was hit, while the sender is the object whose listeners are
// running.
TEST_F(Input, ClicksBubbleUntilStopped) {
  std::vector<std::string> order;
  button->GetChild("bg")->onClick().Add([&](const EventContextPtr& c) {
    order.push_back("bg");
    EXPECT_EQ(c->initiator.Get(), button->GetChild("bg"));
  });
  root().onClick().Add([&](const EventContextPtr& c) {
    order.push_back("root");
    EXPECT_EQ(c->sender.Get(), &root());
  });
  pointer.Down({110, 210});
  pointer.Up({110, 210});
  EXPECT_EQ(order, (std::vector<std::string>{"bg", "root"}));
  EXPECT_EQ(clicks.size(), 1u) << "the button on the way";
  // This listener joins the fixture's own on the button. Stopping there keeps the second click
  // from the root, so only another "bg" is logged.
  button->onClick().Add([](const EventContextPtr& c) { c->StopPropagation(); });
  pointer.Down({110, 210});
  pointer.Up({110, 210});
  EXPECT_EQ(order, (std::vector<std::string>{"bg", "root", "bg"}));
}

}  // namespace
}  // namespace gh::ui
