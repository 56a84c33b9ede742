#pragma once
// Helpers for card games whose hand is a list of card buttons: which card a
// touch hit, selecting a run of cards while the finger slides, the selected
// cards, and the dealt hand's tighten-and-spread animation of the list's
// column gap.
//
// A second animation on a list replaces the first (whose callbacks then do
// not run) and restores, at its end, the column count the list had before
// the first one began. The animation's tweens die with the list.
#include <vector>

#include "platform/ui/event_context.h"
#include "platform/ui/gtween.h"

namespace gh::ui {
class GList;
class GObject;
}  // namespace gh::ui

namespace Game {

class PokerUtils {
 public:
  // Index of the item (child of the list) under the event's touch, or −1.
  static int FindHitTargetIndexInList(gh::ui::GList& list, const gh::ui::EventContext& context);
  // Clears the selection and selects the items from min(from, to) to
  // max(from, to), kept inside the list.
  static void SelectMultiInList(gh::ui::GList& list, int fromIndex, int toIndex);
  // The children that are buttons in the selected state, in child order.
  static std::vector<gh::ui::GObject*> GetAllSelectedItemInList(gh::ui::GList& list);

  // Tightens the column gap from `gap` to `minGap`, runs tightenCallback,
  // spreads it back to `gap`, then restores the column count and runs
  // completed. An automatic column count (0) is fixed meanwhile to the
  // number of items that fit on a row with the full gap. Nothing happens
  // (no callback) on a list without items.
  static void ShowCardListEasingAnimation(gh::ui::GList& list, int gap, int minGap,
                                          float tightenDuration, float easeDuration,
                                          gh::ui::GTweenCallback tightenCallback,
                                          gh::ui::GTweenCallback completed,
                                          gh::ui::EaseType tightenType, gh::ui::EaseType easeType);
  // One gap tween of the list, from `from` to `to`.
  static gh::ui::GTweenerPtr showGListGapFromTo(gh::ui::GList& list, int from, int to,
                                                float duration, gh::ui::EaseType easeType,
                                                gh::ui::GTweenCallback completed);
  // A gap tween's step: its value, truncated, as its target list's column gap.
  static void tweenerUpdateListGap(const gh::ui::GTweener& tweener);

  // Items per row that fit on the list with the full gap (at least 1): what
  // the animation fixes an automatic column count to.
  static int FittingColumns(float listWidth, float itemWidth, int gap, int itemCount);
};

}  // namespace Game
