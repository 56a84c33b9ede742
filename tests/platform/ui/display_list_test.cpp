/*
 * Flattens a small object tree into draw items and checks their order and the state each one
 * carries. Collect returns the items as a vector, while Walk hands them to a callback and also
 * reports where a painting container ends. Transform, alpha and clip come out already combined
 * with those of the parents.
 */
#include <gtest/gtest.h>

#include "platform/ui/display_list.h"
#include "platform/ui/filter.h"
#include "platform/ui/gimage.h"
#include "platform/ui/gtextfield.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;
using DisplayLists = UITest;

TEST_F(DisplayLists, OneWalkGivesTheVisibleObjectsInDrawingOrder) {
  GComponent& panel = root().Add<GComponent>();
  panel.name = "panel";
  panel.SetPosition(10, 10);
  panel.SetSize(100, 100);
  panel.SetAlpha(0.5f);
  panel.SetClipChildren(true);
  GImage& back = panel.Add<GImage>();
  back.name = "back";
  back.SetImage("back.png");
  back.SetSize(200, 50);
  back.SetSortingOrder(1);  // drawn after its later siblings
  GTextField& label = panel.Add<GTextField>();
  label.name = "label";
  label.SetText("hi");
  label.SetPosition(5, 5);
  GImage& hidden = panel.Add<GImage>();
  hidden.SetVisible(false);

  std::vector<std::string> names;
  std::vector<DrawItem> items = DisplayList::Collect(root().displayObject());
  for (const DrawItem& item : items) names.push_back(item.object->owner()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"GRoot", "panel", "label", "back"}));
  // The label sets only its own position, (5, 5). The panel at (10, 10) moves it to (15, 15) and
  // also passes down its alpha of 0.5 and its 100 by 100 clip.
  const DrawItem& labelItem = items[2];
  EXPECT_EQ(labelItem.object->kind(), DisplayKind::Text);
  EXPECT_EQ(labelItem.object->text.text, "hi");
  EXPECT_EQ(labelItem.transform.Apply({0, 0}), Vec2(15, 15));
  EXPECT_FLOAT_EQ(labelItem.alpha, 0.5f);
  ASSERT_TRUE(labelItem.clip);
  EXPECT_EQ(*labelItem.clip, (Rect{10, 10, 100, 100}));
  EXPECT_EQ(items[3].object->image, "back.png");
}

TEST_F(DisplayLists, PaintingContainersCloseTheirChildren) {
  GComponent& panel = root().Add<GComponent>();
  panel.name = "panel";
  GImage& image = panel.Add<GImage>();
  image.name = "image";
  // The filter makes the panel a painting container, so it is reported twice: before its children,
  // and after them with endPainting set.
  panel.SetFilter(std::make_shared<BlurFilter>());
  std::vector<std::string> seen;
  DisplayList::Walk(root().displayObject(), [&](const DrawItem& item) {
    seen.push_back((item.endPainting ? "/" : "") + item.object->owner()->name);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"GRoot", "panel", "image", "/panel"}));
}

}  // namespace
}  // namespace gh::ui
