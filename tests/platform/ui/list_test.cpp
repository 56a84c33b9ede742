/*
 * Builds a list of cards from package text and checks its layouts, hit tests, selection, item
 * reuse and click events. The fixture loads the package, shows the hand on the root and keeps
 * plain pointers to the hand and its list. Layout changes take effect through EnsureBoundsCorrect,
 * so positions are read or hit only after that call. The card is a button, which is what lets the
 * list mark it as selected.
 */
#include <gtest/gtest.h>

#include "platform/ui/gbutton.h"
#include "platform/ui/glist.h"
#include "platform/ui/pointer_source.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

// The list starts with five cards: one named outright and four that fall back to defaultItem. The
// title is not touchable, so a touch on a card lands on its face.
constexpr const char* kCards = R"({
  "items": {
    "Card": {"extension": "Button", "width": 100, "height": 50, "children": [
      {"type": "graph", "name": "face", "width": 100, "height": 50, "color": "#ffffff"},
      {"type": "text", "name": "title", "touchable": false}
    ]},
    "Hand": {"width": 800, "height": 600, "children": [
      {"type": "list", "name": "list", "x": 50, "y": 100, "width": 500, "height": 200,
       "layout": "flowHorizontal", "columnGap": 20, "lineGap": 10, "defaultItem": "Card",
       "items": ["Card", {"title": "second"}, {}, {}, {}]}
    ]}
  }})";

class Lists : public UITest {
 protected:
  Lists() {
    packages().AddPackageFromText("Cards", kCards);
    hand = &static_cast<GComponent&>(
        root().AddChild(packages().CreateObjectFromURL("ui://Cards/Hand")));
    list = hand->GetChild<GList>("list");
  }
  // The layout is brought up to date first, so the result reflects the latest change of layout,
  // gap or visibility.
  std::vector<Vec2> Positions() {
    list->EnsureBoundsCorrect();
    std::vector<Vec2> out;
    for (int i = 0; i < list->numChildren(); ++i) out.push_back(list->GetChildAt(i)->xy());
    return out;
  }
  GComponent* hand = nullptr;
  GList* list = nullptr;
};

// Refilling must give each index the object it held before, not just any spare one. Handing the
// removed items back last in, first out would reverse them if they were stored from front to back.
TEST_F(Lists, ALongListEmptiedAndRefilledGetsItsOwnItemsBackInPlace) {
  list->SetNumItems(20000);
  std::vector<GObject*> before;
  for (int i = 0; i < list->numChildren(); ++i) before.push_back(list->GetChildAt(i));
  list->SetNumItems(0);
  list->SetNumItems(20000);
  ASSERT_EQ(list->numChildren(), 20000);
  for (int i : {0, 1, 9999, 19999}) EXPECT_EQ(list->GetChildAt(i), before[i]) << i;
}

TEST_F(Lists, LayoutsPlaceChildrenWithGaps) {
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->numChildren(), 5);
  EXPECT_EQ(static_cast<GButton*>(list->GetChildAt(1))->title(), "second");
  // A column count of 0 lets the list's size decide where to wrap. Cards of 100 by 50 with gaps of
  // 20 and 10 repeat every 120 across and every 60 down.
  struct Case {
    ListLayoutType layout;
    int columns;
    std::vector<Vec2> expected;
  };
  const Case cases[] = {
      // 500 wide: 100 + 20 + 100 + 20 + 100 + 20 + 100 = 460 fits four; the fifth wraps.
      {ListLayoutType::FlowHorizontal, 0, {{0, 0}, {120, 0}, {240, 0}, {360, 0}, {0, 60}}},
      {ListLayoutType::FlowHorizontal, 2, {{0, 0}, {120, 0}, {0, 60}, {120, 60}, {0, 120}}},
      {ListLayoutType::SingleColumn, 0, {{0, 0}, {0, 60}, {0, 120}, {0, 180}, {0, 240}}},
      {ListLayoutType::SingleRow, 0, {{0, 0}, {120, 0}, {240, 0}, {360, 0}, {480, 0}}},
      // 200 high: three rows of 50 + 10 fit in a column.
      {ListLayoutType::FlowVertical, 0, {{0, 0}, {0, 60}, {0, 120}, {120, 0}, {120, 60}}},
  };
  for (const Case& c : cases) {
    list->SetLayout(c.layout);
    list->SetColumnCount(c.columns);
    EXPECT_EQ(Positions(), c.expected) << static_cast<int>(c.layout) << " columns " << c.columns;
  }
  list->SetLayout(ListLayoutType::SingleRow);
  // Cards now start every 100 - 60 = 40, so the third is at 80. Hiding the second moves it to 40.
  list->SetColumnGap(-60);  // the tightened hand of a card game
  EXPECT_EQ(Positions()[2], Vec2(80, 0));
  list->GetChildAt(1)->SetVisible(false);
  EXPECT_EQ(Positions()[2], Vec2(40, 0)) << "invisible items take no place";
}

TEST_F(Lists, HitTestReachesTheItemThatOwnsTheTouchedDisplayObject) {
  list->SetLayout(ListLayoutType::SingleRow);
  list->SetColumnGap(-20);  // items overlap: the later one is on top
  list->EnsureBoundsCorrect();
  // Global: hand at 0, list at (50, 100), item i at x = 80·i.
  EXPECT_EQ(list->ChildIndexAt({50 + 10, 110}), 0);
  // Item 0 covers 0 to 100 and item 1 covers 80 to 180, so both contain 90.
  EXPECT_EQ(list->ChildIndexAt({50 + 90, 110}), 1) << "the overlap belongs to the item on top";
  EXPECT_EQ(list->ChildIndexAt({50 + 390, 110}), 4);
  // The last item starts at 320 and ends at 420, so 430 is past it although still inside the list.
  EXPECT_EQ(list->ChildIndexAt({50 + 430, 110}), -1);
  EXPECT_EQ(list->ChildIndexAt({10, 10}), -1);
  DisplayObject* hit = root().displayObject().HitTest({50 + 90, 110});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->owner()->name, "face");
  EXPECT_EQ(hit->parent()->owner(), list->GetChildAt(1));
}

TEST_F(Lists, SelectionIsKeptOnButtonChildren) {
  list->selectionMode = ListSelectionMode::Multiple;
  list->AddSelection(1);
  list->AddSelection(3, true);
  EXPECT_EQ(list->GetSelection(), (std::vector<int>{1, 3}));
  list->ClearSelection();
  EXPECT_TRUE(list->GetSelection().empty());
  // In single mode a new selection replaces the old one, where multiple mode kept both 1 and 3.
  list->selectionMode = ListSelectionMode::Single;
  list->AddSelection(1);
  list->AddSelection(2);
  EXPECT_EQ(list->GetSelection(), (std::vector<int>{2}));
  EXPECT_EQ(list->selectedIndex(), 2);
  list->AddSelection(9);  // out of range: nothing
  EXPECT_EQ(list->GetSelection(), (std::vector<int>{2}));
}

TEST_F(Lists, ItemRendererFillsTheListAndClicksReachItAsClickItem) {
  std::vector<int> rendered;
  list->itemRenderer = [&](int index, GObject* item) {
    rendered.push_back(index);
    item->SetText("card " + std::to_string(index));
  };
  list->SetNumItems(8);
  EXPECT_EQ(list->numItems(), 8);
  EXPECT_EQ(rendered.size(), 8u);
  EXPECT_EQ(list->GetChildAt(7)->text(), "card 7");
  list->SetNumItems(3);
  EXPECT_EQ(list->numItems(), 3);

  GObject* clicked = nullptr;
  Vec2 at;
  list->onClickItem().Add([&](const EventContextPtr& context) {
    // The event data must hold exactly a GObject pointer; with any other type this any_cast
    // throws.
    clicked = std::any_cast<GObject*>(context->data);
    at = context->inputEvent.position();
  });
  PointerSource pointer(*toolkit);
  // With the column gap of 20 the second card spans 120 to 220, so 130 is on it. The press and
  // release differ by one unit to show that the click reports the release position.
  pointer.Down({50 + 130, 110});
  pointer.Up({50 + 131, 111});
  ASSERT_EQ(clicked, list->GetChildAt(1));
  EXPECT_EQ(at, Vec2(181, 111)) << "touch positions are in toolkit coordinates";
  EXPECT_EQ(list->GetSelection(), (std::vector<int>{1}));
}

}  // namespace
}  // namespace gh::ui
