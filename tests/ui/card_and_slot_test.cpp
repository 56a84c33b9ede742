// The card-list and slot-reel helpers on lists of the UI toolkit, on the
// virtual clock.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/engine_random.h"
#include "platform/engine/world.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/gimage.h"
#include "platform/ui/glist.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "ui/fruit_machine_helper.h"
#include "ui/poker_utils.h"

namespace {

using Game::FruitMachineHelper;
using Game::PokerUtils;
using gh::ui::EaseType;
using gh::ui::GButton;
using gh::ui::GList;

class CardListTest : public ::testing::Test {
 protected:
  // The screen size goes into the world before the toolkit is built on it.
  CardListTest() {
    world.application().screen = {800, 600, 320};
    toolkit = std::make_unique<gh::ui::Toolkit>(world);
  }
  // A row of `count` card buttons, 100 × 140, each with an image inside.
  GList& Hand(int count, float width = 500) {
    // The list is as tall as one card, so one row fills it, and root() owns it. The last step lays
    // the cards out, so that a test can read positions without running a frame first.
    GList& list = toolkit->root().Add<GList>();
    list.SetLayout(gh::ui::ListLayoutType::FlowHorizontal);
    list.SetSize(width, 140);
    list.selectionMode = gh::ui::ListSelectionMode::Multiple;
    for (int i = 0; i < count; ++i) {
      GButton& card = list.Add<GButton>();
      card.name = "card" + std::to_string(i);
      card.SetSize(100, 140);
      card.Add<gh::ui::GImage>().SetSize(100, 140);
    }
    list.EnsureBoundsCorrect();
    return list;
  }
  std::vector<int> Selection(GList& list) { return list.GetSelection(); }
  // Whole frames of 1/60 s. The added half rounds to the nearest frame, so a product that lands
  // just below a whole number loses none: 0.1 s gives 6 frames, 0.15 s gives 9.
  void RunFor(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) world.Tick(1.0 / 60);
  }

  // Declared before the toolkit, so it is destroyed after it; the toolkit is built on this world.
  gh::World world;
  std::unique_ptr<gh::ui::Toolkit> toolkit;
};

// The two ends may come in either order, and the run is cut to the indices the list has: 5..2 in
// four items becomes 2..3, and -3..1 becomes 0..1. A run wholly past the end, 7..9 in five items,
// selects nothing instead of sticking to the last card.
TEST_F(CardListTest, SelectsARunKeptInsideTheList) {
  struct Case {
    int items, from, to;
    std::vector<int> selected;
  };
  for (const Case& c : std::vector<Case>{{4, 5, 2, {2, 3}},
                                         {5, 7, 9, {}},
                                         {5, 1, 3, {1, 2, 3}},
                                         {5, -3, 1, {0, 1}},
                                         {0, 0, 3, {}}}) {
    GList& list = Hand(c.items);
    // The last card is selected first, so the case that expects no selection also proves the
    // clearing. An empty list has no index to select.
    if (c.items > 0) list.AddSelection(c.items - 1);  // an old selection is cleared
    PokerUtils::SelectMultiInList(list, c.from, c.to);
    EXPECT_EQ(Selection(list), c.selected) << c.items << ": " << c.from << ".." << c.to;
    // The helper must return the card objects themselves, in ascending index order.
    std::vector<gh::ui::GObject*> expected;
    for (int i : c.selected) expected.push_back(list.GetChildAt(i));
    EXPECT_EQ(PokerUtils::GetAllSelectedItemInList(list), expected);
    list.Dispose();
  }
}

TEST_F(CardListTest, FindsTheCardUnderTheTouch) {
  // With 100-wide cards and a gap of -40, cards start 60 apart. With the list at x = 50 they cover
  // 50..150, 110..210 and 170..270 on the stage, and y runs from 100 to 240.
  GList& hand = Hand(3, 400);
  hand.SetColumnGap(-40);  // overlapping cards: the later one is on top
  hand.SetPosition(50, 100);
  // Hand() laid the cards out before the gap was set, so they have to be placed again.
  hand.EnsureBoundsCorrect();
  // Only the touch position is filled in. It is in stage coordinates, not relative to the list: x
  // = 45 misses a hand that begins at 50.
  auto at = [&](float x, float y) {
    gh::ui::EventContext context;
    context.inputEvent.x = x, context.inputEvent.y = y;
    return PokerUtils::FindHitTargetIndexInList(hand, context);
  };
  EXPECT_EQ(at(60, 150), 0);
  EXPECT_EQ(at(50 + 60 + 5, 150), 1);  // where cards 0 and 1 overlap: card 1
  EXPECT_EQ(at(50 + 120 + 90, 150), 2);
  EXPECT_EQ(at(45, 150), -1);  // left of the hand
  EXPECT_EQ(at(60, 300), -1);  // below it
}

// The gap runs from 20 to -60 in 0.2 s, then back to 20 in 0.4 s. The column count is fixed
// meanwhile: by the same formula 11 columns would fit at a gap of -60, floor(400 / 40) + 1, so an
// automatic count could wrap the cards differently on the way.
TEST_F(CardListTest, TightenThenSpreadWithAFixedColumnCount) {
  GList& hand = Hand(6);
  std::vector<std::string> calls;
  std::vector<int> gaps;
  PokerUtils::ShowCardListEasingAnimation(hand, 20, -60, 0.2f, 0.4f,
                                          gh::ui::GTweenCallback([&] { calls.push_back("tight"); }),
                                          gh::ui::GTweenCallback([&] { calls.push_back("done"); }),
                                          EaseType::Linear, EaseType::QuadOut);
  EXPECT_EQ(hand.columnCount(), 4);  // floor((500 - 100) / 120) + 1
  // Halfway through the tightening. Strict bounds show that the gap is moving without depending on
  // its exact value in this frame.
  RunFor(0.1);
  EXPECT_LT(hand.columnGap(), 20);
  EXPECT_GT(hand.columnGap(), -60);
  // Now 0.25 s in: the first phase has ended and the second is still running, so only the first
  // callback has come.
  RunFor(0.15);
  EXPECT_EQ(calls, std::vector<std::string>{"tight"});
  RunFor(0.5);
  EXPECT_EQ(calls, (std::vector<std::string>{"tight", "done"}));
  EXPECT_EQ(hand.columnGap(), 20);
  EXPECT_EQ(hand.columnCount(), 0);  // automatic again

  // Nothing at all on an empty list.
  GList& empty = Hand(0);
  // The final callback does not run either, so a caller cannot count on it when the list has no
  // cards.
  PokerUtils::ShowCardListEasingAnimation(empty, 20, 0, 0.1f, 0.1f, {},
                                          gh::ui::GTweenCallback([&] { calls.push_back("empty"); }),
                                          EaseType::Linear, EaseType::Linear);
  RunFor(0.5);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(CardListTest, ASecondAnimationReplacesTheFirstAndDisposalKillsIt) {
  GList& hand = Hand(6);
  int firstDone = 0, secondDone = 0;
  PokerUtils::ShowCardListEasingAnimation(hand, 20, -60, 0.2f, 0.2f, {},
                                          gh::ui::GTweenCallback([&] { ++firstDone; }),
                                          EaseType::Linear, EaseType::Linear);
  // Stops inside the first phase, while the list holds the temporary count of 4. The second
  // animation must not take that 4 for the list's own setting, or it would restore 4 at its end.
  RunFor(0.1);
  ASSERT_EQ(hand.columnCount(), 4);
  PokerUtils::ShowCardListEasingAnimation(hand, 30, -50, 0.2f, 0.2f, {},
                                          gh::ui::GTweenCallback([&] { ++secondDone; }),
                                          EaseType::Linear, EaseType::Linear);
  RunFor(1);
  // A replaced animation never reports that it is done.
  EXPECT_EQ(firstDone, 0);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(hand.columnGap(), 30);
  EXPECT_EQ(hand.columnCount(), 0);  // what the list had before the first one

  int disposedDone = 0;
  PokerUtils::ShowCardListEasingAnimation(hand, 20, -60, 0.2f, 0.2f, {},
                                          gh::ui::GTweenCallback([&] { ++disposedDone; }),
                                          EaseType::Linear, EaseType::Linear);
  RunFor(0.1);
  // Disposed in mid-animation; the frames that follow must neither finish the tween nor run its
  // callback.
  hand.Dispose();
  RunFor(1);
  EXPECT_EQ(disposedDone, 0);
}

// The count is floor((width - card) / (card + gap)) + 1, so 400 / 120 gives 3 + 1. When card and
// gap add up to zero there is nothing to divide by, and the fourth argument is the answer, raised
// to at least 1. Very large results stop at 1000000.
TEST(CardListColumns, FittingNeverDividesByZeroOrLess) {
  EXPECT_EQ(PokerUtils::FittingColumns(500, 100, 20, 9), 4);
  EXPECT_EQ(PokerUtils::FittingColumns(50, 100, 20, 9), 0);     // not even one whole card
  EXPECT_EQ(PokerUtils::FittingColumns(500, 100, -100, 9), 9);  // cards on top of each other
  EXPECT_EQ(PokerUtils::FittingColumns(500, 0, 0, 0), 1);
  EXPECT_EQ(PokerUtils::FittingColumns(1e9f, 1, 0, 3), 1000000);
}

TEST_F(CardListTest, ReelItemsShowResultOrRandomBlocks) {
  gh::EngineRandom::Of(world).Seed(7);
  FruitMachineHelper helper(2);
  EXPECT_EQ(helper.areaCount(), 2);
  (*helper.RandomArea())[0] = 3;
  GList& reel = toolkit->root().Add<GList>();
  reel.itemRenderer = helper.ListItemRenderer();
  reel.defaultItem = "";
  std::vector<std::unique_ptr<gh::ui::GObject>> items;
  for (int i = 0; i < 5; ++i) items.push_back(std::make_unique<GButton>());
  // Item 0 has the stored result 3, padded to two digits as block_03. Item 1 has no result set and
  // items 2 to 4 lie past the two areas, so they get a random block.
  for (int i = 0; i < 5; ++i) helper.RandomRender(i, items[i].get());
  EXPECT_EQ(items[0]->icon(), "ui://Blocks/block_03");
  for (int i = 1; i < 5; ++i) {
    const std::string icon = items[i]->icon();
    ASSERT_EQ(icon.rfind("ui://Blocks/block_", 0), 0u) << icon;
    int n = std::stoi(icon.substr(18));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 10);
  }
  // Not a block: random, with a warning.
  (*helper.RandomArea())[1] = 12;
  helper.RandomRender(1, items[1].get());
  EXPECT_NE(items[1]->icon(), "ui://Blocks/block_12");

  // The same seed, the same reels.
  auto spin = [&] {
    // Seeding inside the lambda makes each spin start the same sequence, so the order in which the
    // two calls below are evaluated does not matter.
    gh::EngineRandom::Of(world).Seed(99);
    std::vector<std::string> icons;
    for (auto& item : items) {
      FruitMachineHelper::SlotsListItemRunning(0, item.get());
      icons.push_back(item->icon());
    }
    return icons;
  };
  EXPECT_EQ(spin(), spin());
  EXPECT_THROW(FruitMachineHelper(-1), std::invalid_argument);

  helper.SetRandomArea({5, 6, 7});  // one too many: dropped
  EXPECT_EQ(*helper.RandomArea(), (std::vector<std::int32_t>{5, 6}));
  // The area keeps the size given to the constructor. A shorter list is filled up with 0, so the 6
  // from the call before does not linger.
  helper.SetRandomArea({1});
  EXPECT_EQ(*helper.RandomArea(), (std::vector<std::int32_t>{1, 0}));
}

}  // namespace
