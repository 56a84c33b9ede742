/*
 * Gives event types their script names and wraps listeners that take no context so that they fit
 * the one-argument list.
 */
#include "platform/ui/event_context.h"

#include <array>

namespace gh::ui {

std::string_view ToString(EventType type) {
  // Indexed by the enum's value, so the order must match EventType.
  static constexpr std::array<std::string_view, static_cast<size_t>(EventType::Count)> kNames{
      "onClick",        "onTouchBegin",       "onTouchMove",   "onTouchEnd",
      "onAddedToStage", "onRemovedFromStage", "onSizeChanged", "onPositionChanged",
      "onClickItem",    "onChanged"};
  auto i = static_cast<size_t>(type);
  return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

void EventListener::Add(EventCallback0 callback) {
  // Checked before wrapping, since the wrapper itself would never be empty.
  if (!callback) return;
  auto fn = callback.function();
  event_.Add(
      EventCallback1([fn](const EventContextPtr&) { fn(); }, callback.id(), callback.source()));
}

}  // namespace gh::ui
