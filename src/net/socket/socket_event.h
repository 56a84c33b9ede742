#pragma once
// A multicast event whose handlers are identified by keys chosen by whoever
// adds them, so a handler can be removed again without comparing function
// objects. Invoke walks a snapshot: a handler added during an invocation is
// first called by the next one; one removed during it is not called again.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/events/event_dispatcher.h"

namespace Game {

template <class... Args>
class SocketEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Add(gh::ListenerKey key, Handler handler) {
    handlers_.push_back(std::make_shared<Entry>(Entry{key, std::move(handler)}));
  }
  // Removes the most recently added handler with that key; false if none.
  bool Remove(gh::ListenerKey key) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
      if ((*it)->key == key) {
        (*it)->removed = true;
        handlers_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  // Replaces every handler by this one (none when `handler` is empty).
  void Set(gh::ListenerKey key, Handler handler) {
    Clear();
    if (handler) Add(key, std::move(handler));
  }
  void Clear() {
    for (auto& entry : handlers_) entry->removed = true;
    handlers_.clear();
  }
  bool Empty() const { return handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }
  bool Contains(gh::ListenerKey key) const {
    for (const auto& entry : handlers_)
      if (entry->key == key) return true;
    return false;
  }

  void Invoke(Args... args) const {
    if (handlers_.empty()) return;
    if (handlers_.size() == 1) {
      auto entry = handlers_.front();  // keeps the handler alive if it removes itself
      entry->handler(args...);
      return;
    }
    auto snapshot = handlers_;
    for (const auto& entry : snapshot)
      if (!entry->removed) entry->handler(args...);
  }

 private:
  struct Entry {
    gh::ListenerKey key;
    Handler handler;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> handlers_;
};

}  // namespace Game
