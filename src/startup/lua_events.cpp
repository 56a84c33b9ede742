// Scripts reach Game.Events and its two dispatchers (gh.EventDispatcher),
// and so share them with host code.
//
//   Game.Events.AddGlobalEventListener("lua_stop", onStop)      -- onStop()
//   Game.Events.RemoveGlobalEventListener("lua_stop", onStop)
//   Game.Events.DispatchGlobalEvent("score", 10)
//   local again = Game.Events.DispatchGlobalAction("score", 10)  -- again() dispatches
//   Game.Events.UIEvent:AddEventListener("start_view_show", function(data) end)
//   Game.Events.DispatchUIEvent("START_PROGRESS_UPDATE", 0.5)
//
// Listeners are keyed by their Lua function, so the same function removes
// them. The dispatchers live for the process while a Lua state does not:
// listeners a state added are removed when it closes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/lua/bind.h"
#include "startup/events.h"

namespace Game {
namespace {

gh::ListenerKey KeyOf(const gh::CallbackId& id) {
  auto self = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id.self));
  return {id.target, static_cast<std::uintptr_t>(id.scope ^ (self * 0x9E3779B97F4A7C15ull))};
}

// The listeners scripts of one state added to the dispatchers.
class ScriptListeners {
 public:
  void Added(gh::EventDispatcher& dispatcher, std::string_view name, gh::ListenerKey key) {
    entries_.push_back(Entry{&dispatcher, std::string(name), key});
  }
  void Removed(gh::EventDispatcher& dispatcher, std::string_view name, gh::ListenerKey key) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->dispatcher == &dispatcher && it->name == name && it->key == key) {
        entries_.erase(std::next(it).base());
        return;
      }
    }
  }
  void RemoveAll() {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      it->dispatcher->RemoveListener(it->name, it->key);
    entries_.clear();
  }

 private:
  struct Entry {
    gh::EventDispatcher* dispatcher;
    std::string name;
    gh::ListenerKey key;
  };
  std::vector<Entry> entries_;
};

}  // namespace

void RegisterEventsLua(gh::lua::Binder& b) {
  auto listeners = std::make_shared<ScriptListeners>();
  b.context().AtClose([listeners] { listeners->RemoveAll(); });

  // dispatcher:AddEventListener(name, f): f(data) on every dispatch of name.
  b.Module("gh")
      .Class<gh::EventDispatcher>("EventDispatcher")
      .Function("AddEventListener",
                [listeners](gh::EventDispatcher& d, const std::string& name,
                            gh::Callback<void(gh::EventPayload)> f) {
                  if (!f) return;
                  gh::ListenerKey key = KeyOf(f.id());
                  d.AddListener(name, key, [f](const gh::EventPayload& data) { f(data); });
                  listeners->Added(d, name, key);
                })
      .Function("RemoveEventListener",
                [listeners](gh::EventDispatcher& d, const std::string& name, lua_State* L) {
                  gh::ListenerKey key = KeyOf(gh::lua::CallbackIdOf(L, 3));
                  bool removed = d.RemoveListener(name, key);
                  if (removed) listeners->Removed(d, name, key);
                  return removed;
                })
      .Function("HasEventListener",
                [](gh::EventDispatcher& d, const std::string& name, lua_State* L) {
                  return d.HasListener(name, KeyOf(gh::lua::CallbackIdOf(L, 3)));
                })
      .Function("ListenerCount", &gh::EventDispatcher::ListenerCount)
      .Function("DispatchEvent", [](gh::EventDispatcher& d, const std::string& name,
                                    const gh::EventPayload& data) { d.Dispatch(name, data); });

  b.Module("Game")
      .StaticClass("Events")
      .StaticProperty("UIEvent", []() -> gh::EventDispatcher& { return Events::UIEvent(); })
      .StaticProperty("Global", []() -> gh::EventDispatcher& { return Events::Global(); })
      .Function("DispatchUIEvent",
                [](const std::string& name, const gh::EventPayload& data) {
                  Events::DispatchUIEvent(name, data);
                })
      .Function("DispatchGlobalEvent",
                [](const std::string& name, const gh::EventPayload& data) {
                  Events::DispatchGlobalEvent(name, data);
                })
      .Function("DispatchGlobalAction",
                [](const std::string& name, const gh::EventPayload& data) {
                  return gh::Callback<void()>(Events::DispatchGlobalAction(name, data));
                })
      // AddGlobalEventListener(name, f): f() on every dispatch of name on Global.
      .Function("AddGlobalEventListener",
                [listeners](const std::string& name, gh::Callback<void()> f) {
                  if (!f) return;
                  gh::ListenerKey key = KeyOf(f.id());
                  Events::AddGlobalEventListener(name, key, [f] { f(); });
                  listeners->Added(Events::Global(), name, key);
                })
      .Function("RemoveGlobalEventListener", [listeners](const std::string& name, lua_State* L) {
        gh::ListenerKey key = KeyOf(gh::lua::CallbackIdOf(L, 2));
        if (Events::Global().RemoveListener(name, key))
          listeners->Removed(Events::Global(), name, key);
      });
}

}  // namespace Game
