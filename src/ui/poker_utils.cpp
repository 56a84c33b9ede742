/*
 * Works on a list through its children, its selection and its column gap. The animation is a chain
 * of two tweens: ShowCardListEasingAnimation starts the tightening one, whose completion starts
 * the spreading one, whose completion restores the list. A shared CardAnimation travels through
 * their closures, and a registry of weak pointers per world lets a later call find the running one
 * and replace it. The registry gets its world from the toolkit, which must therefore be running.
 */
#include "ui/poker_utils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/engine/world.h"
#include "platform/render/scene_singleton.h"
#include "platform/ui/display_object.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/glist.h"
#include "platform/ui/toolkit.h"

namespace Game {

namespace {

// One running card animation of a list. It lives in the closures of its
// tweens (the tween manager holds those while they run), so it goes when its
// last tween ends or is killed.
struct CardAnimation {
  // Looked up again in each completion, because the list may be gone by then.
  gh::ObjectRef<gh::ui::GList> list;
  // The column count to put back at the end; 0 is the automatic count.
  int rememberedColumns = 0;
  // Weak because the tween's closures own this object; a strong pointer back would form a cycle.
  std::weak_ptr<gh::ui::GTweener> tween;
};

// The running animation of each list of a world, by the list's instance id.
class CardAnimations : public gh::Component {
 public:
  static std::vector<std::pair<std::uint64_t, std::weak_ptr<CardAnimation>>>& Running() {
    gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance();
    if (!toolkit) throw std::logic_error("card animations need a running UI toolkit");
    auto& running =
        gh::SceneSingletonOf<CardAnimations>(toolkit->world(), "CardAnimations").running_;
    // Entries of ended or killed animations are dropped on each access, so the vector does not
    // grow with every list ever animated.
    std::erase_if(running, [](const auto& entry) { return entry.second.expired(); });
    return running;
  }
  void Awake() override { gh::ClaimSceneSingleton(*this); }
  void OnDestroy() override { gh::ReleaseSceneSingleton(*this); }

 private:
  std::vector<std::pair<std::uint64_t, std::weak_ptr<CardAnimation>>> running_;
};

}  // namespace

int PokerUtils::FindHitTargetIndexInList(gh::ui::GList& list, const gh::ui::EventContext& context) {
  // Brings the layout up to date first, so that the hit test sees the children where they belong.
  list.EnsureBoundsCorrect();
  gh::ui::DisplayObject* hit = list.displayObject().HitTest(context.inputEvent.position(), true);
  // Walk up from what was hit to the list's child that holds it, however
  // deep inside the card the touch landed.
  for (gh::ui::DisplayObject* d = hit ? hit->parent() : nullptr; d; d = d->parent()) {
    // Display objects without an owner are passed over. Meeting the list before one of its
    // children ends the walk with no hit.
    gh::ui::GObject* owner = d->owner();
    if (!owner) continue;
    if (owner == &list) return -1;
    if (owner->parent() == &list) return list.GetChildIndex(*owner);
  }
  return -1;
}

void PokerUtils::SelectMultiInList(gh::ui::GList& list, int fromIndex, int toIndex) {
  list.ClearSelection();
  // Of ten items, 7 to -1 gives lo 0 and hi 7. A run wholly outside the list, or an empty list,
  // gives hi below lo and selects nothing.
  const int lo = std::max(0, std::min(fromIndex, toIndex));
  const int hi = std::min(std::max(fromIndex, toIndex), list.numItems() - 1);
  for (int i = lo; i <= hi; ++i) list.AddSelection(i, false);
}

std::vector<gh::ui::GObject*> PokerUtils::GetAllSelectedItemInList(gh::ui::GList& list) {
  std::vector<gh::ui::GObject*> selected;
  for (int i = 0; i < list.numChildren(); ++i) {
    auto* button = dynamic_cast<gh::ui::GButton*>(list.GetChildAt(i));
    if (button && button->selected()) selected.push_back(button);
  }
  return selected;
}

int PokerUtils::FittingColumns(float listWidth, float itemWidth, int gap, int itemCount) {
  const float step = itemWidth + static_cast<float>(gap);
  // Items that do not move the row on (no width, or a gap that swallows
  // them) all fit on one row.
  if (!(step > 0)) return std::max(1, itemCount);
  // n items need n widths and n - 1 gaps, so one width is set aside and the steps in the rest are
  // counted. A list of 500 with items of 100 and gap 20 gives floor(400 / 120) + 1 = 4, which take
  // 460.
  const float fit = std::floor((listWidth - itemWidth) / step) + 1;
  // Clamped while still a float, because casting a value beyond int's range is undefined.
  return std::max(0, static_cast<int>(std::clamp(fit, -1.0f, 1e6f)));
}

void PokerUtils::tweenerUpdateListGap(const gh::ui::GTweener& tweener) {
  if (auto* list = dynamic_cast<gh::ui::GList*>(tweener.targetObject()))
    list->SetColumnGap(static_cast<int>(std::trunc(tweener.value())));
}

gh::ui::GTweenerPtr PokerUtils::showGListGapFromTo(gh::ui::GList& list, int from, int to,
                                                   float duration, gh::ui::EaseType easeType,
                                                   gh::ui::GTweenCallback completed) {
  gh::ui::GTweenerPtr tween =
      gh::ui::GTween::To(static_cast<float>(from), static_cast<float>(to), duration);
  // With TweenPropType::None the tween sets no property itself; the update callback applies the
  // gap, and finds the list through this target.
  tween->SetTarget(&list, gh::ui::TweenPropType::None)
      .SetEase(easeType)
      .OnUpdate(gh::ui::GTweenCallback1([](gh::ui::GTweenerPtr t) { tweenerUpdateListGap(*t); }))
      .OnComplete(std::move(completed));
  return tween;
}

void PokerUtils::ShowCardListEasingAnimation(gh::ui::GList& list, int gap, int minGap,
                                             float tightenDuration, float easeDuration,
                                             gh::ui::GTweenCallback tightenCallback,
                                             gh::ui::GTweenCallback completed,
                                             gh::ui::EaseType tightenType,
                                             gh::ui::EaseType easeType) {
  gh::ui::GObject* first = list.GetChildAt(0);
  if (!first) return;
  auto& running = CardAnimations::Running();
  auto animation = std::make_shared<CardAnimation>();
  animation->list = &list;
  animation->rememberedColumns = list.columnCount();
  auto entry = std::find_if(running.begin(), running.end(),
                            [&](const auto& e) { return e.first == list.InstanceId(); });
  if (entry != running.end()) {
    // Replaces the running one, and restores what the list had before it.
    if (auto previous = entry->second.lock()) {
      // By now the list's own count may be the one the earlier call fixed. If that call turned
      // automatic 0 into 4, the list reads 4 here, and restoring 4 would lose the automatic
      // layout; the earlier animation still knows the 0.
      animation->rememberedColumns = previous->rememberedColumns;
      // Must be stopped, or two tweens would set the same gap. Its closures may hold the last
      // other share in the earlier animation, which `previous` keeps until the block ends.
      if (auto tween = previous->tween.lock()) tween->Kill();
    }
    entry->second = animation;
  } else {
    running.emplace_back(list.InstanceId(), animation);
  }
  // Tests the remembered count, not the current one, so a replacing animation works out the
  // columns anew for its own gap.
  if (animation->rememberedColumns == 0)
    list.SetColumnCount(FittingColumns(list.width(), first->width(), gap, list.numItems()));

  // The list is restored before completed runs, so the callback sees it in its final state.
  auto finish = [animation, gap, completed = std::move(completed)] {
    if (gh::ui::GList* l = animation->list.Get()) {
      l->SetColumnGap(gap);
      l->SetColumnCount(animation->rememberedColumns);
    }
    completed();
  };
  auto spread = [animation, gap, minGap, easeDuration, easeType,
                 tightenCallback = std::move(tightenCallback), finish = std::move(finish)] {
    tightenCallback();
    // Fetched after the callback, which may have destroyed the list.
    gh::ui::GList* l = animation->list.Get();
    if (!l) return;
    // Takes the place of the finished tightening tween, so a later call kills the one now running.
    animation->tween = showGListGapFromTo(*l, minGap, gap, easeDuration, easeType,
                                          gh::ui::GTweenCallback(std::move(finish)));
  };
  animation->tween = showGListGapFromTo(list, gap, minGap, tightenDuration, tightenType,
                                        gh::ui::GTweenCallback(std::move(spread)));
}

}  // namespace Game
