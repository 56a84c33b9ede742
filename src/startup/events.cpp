/*
 * Forwards named events to two function-local static dispatchers, each built when its accessor
 * first runs, so callers need not depend on static initialization order. The UI and global
 * channels are separate objects: a dispatch on one does not reach listeners added to the other.
 */
#include "startup/events.h"

#include <utility>

namespace Game {

gh::EventDispatcher& Events::UIEvent() {
  static gh::EventDispatcher dispatcher;
  return dispatcher;
}

gh::EventDispatcher& Events::Global() {
  static gh::EventDispatcher dispatcher;
  return dispatcher;
}

void Events::DispatchUIEvent(std::string_view eventName, const gh::EventPayload& data) {
  UIEvent().Dispatch(eventName, data);
}

void Events::DispatchGlobalEvent(std::string_view eventName, const gh::EventPayload& data) {
  Global().Dispatch(eventName, data);
}

std::function<void()> Events::DispatchGlobalAction(std::string eventName, gh::EventPayload data) {
  return [eventName = std::move(eventName), data = std::move(data)] {
    Global().Dispatch(eventName, data);
  };
}

void Events::AddGlobalEventListener(std::string_view eventName, gh::ListenerKey key,
                                    std::function<void()> callback) {
  // The wrapper drops the payload; a listener that needs it has to be added through Global()
  // directly.
  Global().AddListener(eventName, key,
                       [callback = std::move(callback)](const gh::EventPayload&) { callback(); });
}

void Events::RemoveGlobalEventListener(std::string_view eventName, gh::ListenerKey key) {
  Global().RemoveListener(eventName, key);
}

}  // namespace Game
