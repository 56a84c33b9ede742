#pragma once
// The static bridge of named events shared by host code, UI views and the
// scripts: two process-wide dispatchers, UIEvent (UI notifications) and
// Global (application-wide ones such as "lua_stop"). Dispatch is
// synchronous; listeners are keyed by name and by a ListenerKey chosen by
// whoever adds them (Lua listeners use the identity of their function).
#include <functional>
#include <string>
#include <string_view>

#include "platform/events/event_dispatcher.h"

namespace Game {

namespace EventNames {
inline constexpr const char* StartViewShow = "start_view_show";
inline constexpr const char* StartViewHide = "start_view_hide";
inline constexpr const char* StartProgressUpdate =
    "START_PROGRESS_UPDATE";                        // payload: a fraction 0..1
inline constexpr const char* LuaStop = "lua_stop";  // on Global
}  // namespace EventNames

class Events {
 public:
  // Created on first use; they live for the whole process.
  static gh::EventDispatcher& UIEvent();
  static gh::EventDispatcher& Global();

  static void DispatchUIEvent(std::string_view eventName, const gh::EventPayload& data = {});
  static void DispatchGlobalEvent(std::string_view eventName, const gh::EventPayload& data = {});
  // An action that dispatches `eventName` with `data` on Global each time it
  // runs (the same payload every time); nothing is dispatched now.
  static std::function<void()> DispatchGlobalAction(std::string eventName,
                                                    gh::EventPayload data = {});
  static void AddGlobalEventListener(std::string_view eventName, gh::ListenerKey key,
                                     std::function<void()> callback);
  // Removing a listener that was never added does nothing.
  static void RemoveGlobalEventListener(std::string_view eventName, gh::ListenerKey key);
};

}  // namespace Game
