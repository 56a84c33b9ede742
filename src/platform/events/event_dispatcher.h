#pragma once
// A named-event dispatcher: listeners keyed by event name, synchronous
// dispatch, payload any value or none.
//
// Listeners are identified by a ListenerKey chosen by whoever adds them (an
// object address and a tag, or the identity of a Lua function), so the same
// listener can be removed again without comparing function objects.
// Dispatch walks a snapshot: a listener added during dispatch is first called
// by the next dispatch, one removed during dispatch is not called again.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gh {

using EventPayload = std::any;

struct ListenerKey {
  const void* object = nullptr;
  std::uintptr_t tag = 0;
  friend bool operator==(const ListenerKey&, const ListenerKey&) = default;
};

class EventDispatcher {
 public:
  using Callback = std::function<void(const EventPayload&)>;

  // Adding the same key twice adds two listeners, as a multicast delegate does.
  void AddListener(std::string_view eventName, ListenerKey key, Callback callback);
  // Removes the most recently added listener with that key; false if none.
  bool RemoveListener(std::string_view eventName, ListenerKey key);
  void RemoveAllListeners(std::string_view eventName);
  void Clear();

  bool HasListener(std::string_view eventName, ListenerKey key) const;
  size_t ListenerCount(std::string_view eventName) const;

  void Dispatch(std::string_view eventName, const EventPayload& data = {});

 private:
  struct Entry {
    ListenerKey key;
    Callback callback;
    bool removed = false;
    Entry* olderSameKey = nullptr;  // the live listener added before it with its key
  };
  struct KeyHash {
    size_t operator()(const ListenerKey& k) const {
      return std::hash<const void*>()(k.object) ^ (std::hash<std::uintptr_t>()(k.tag) * 31);
    }
  };
  // One event's listeners in the order they were added. A removed one stays
  // as a tombstone until they outnumber the rest: thousands of objects that
  // each listen once (and go away in any order) then cost no search of the
  // list per removal. `newest` holds, per key, its most recently added live
  // listener, the head of a stack through olderSameKey.
  struct Listeners {
    std::vector<std::shared_ptr<Entry>> list;
    std::unordered_map<ListenerKey, Entry*, KeyHash> newest;
    size_t removed = 0;
    size_t live() const { return list.size() - removed; }
    void Compact();
  };

  std::map<std::string, Listeners, std::less<>> listeners_;
};

// A payload as a number, whatever arithmetic type the sender used (Lua sends
// doubles, host code floats). Empty when the payload is not a number.
bool PayloadAsDouble(const EventPayload& payload, double& out);

}  // namespace gh
