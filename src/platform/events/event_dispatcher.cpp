/*
 * Stores each event's listeners as shared entries in the order they were added, beside a map from
 * key to that key's newest live entry. Adding updates both; removing goes through the map and only
 * flags the entry, leaving its slot for a later sweep. Dispatch calls the entries of a copied list
 * and reads each flag just before the call, so the flag is what carries a removal into a running
 * dispatch.
 */
#include "platform/events/event_dispatcher.h"

#include <algorithm>

namespace gh {

void EventDispatcher::AddListener(std::string_view eventName, ListenerKey key, Callback callback) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) it = listeners_.emplace(std::string(eventName), Listeners{}).first;
  Listeners& l = it->second;
  auto entry = std::make_shared<Entry>(Entry{key, std::move(callback)});
  Entry*& newest = l.newest[key];
  // newest is null for a key not seen before, which ends the chain.
  entry->olderSameKey = newest;
  newest = entry.get();
  l.list.push_back(std::move(entry));
}

bool EventDispatcher::RemoveListener(std::string_view eventName, ListenerKey key) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return false;
  Listeners& l = it->second;
  auto found = l.newest.find(key);
  if (found == l.newest.end()) return false;
  Entry* entry = found->second;
  if (entry->olderSameKey)
    found->second = entry->olderSameKey;
  else
    l.newest.erase(found);
  entry->removed = true;
  entry->olderSameKey = nullptr;
  if (++l.removed > l.live()) l.Compact();
  return true;
}

// Only a key's newest entry is removed singly, so no live olderSameKey points at what is erased
// here.
void EventDispatcher::Listeners::Compact() {
  std::erase_if(list, [](const std::shared_ptr<Entry>& e) { return e->removed; });
  removed = 0;
}

void EventDispatcher::RemoveAllListeners(std::string_view eventName) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return;
  Listeners& l = it->second;
  // A running Dispatch may still hold these entries in its copy, so they are flagged before the
  // list is dropped.
  for (auto& e : l.list) e->removed = true;
  l = Listeners{};
}

void EventDispatcher::Clear() {
  for (auto& [name, l] : listeners_)
    for (auto& e : l.list) e->removed = true;
  listeners_.clear();
}

bool EventDispatcher::HasListener(std::string_view eventName, ListenerKey key) const {
  auto it = listeners_.find(eventName);
  return it != listeners_.end() && it->second.newest.contains(key);
}

size_t EventDispatcher::ListenerCount(std::string_view eventName) const {
  auto it = listeners_.find(eventName);
  return it == listeners_.end() ? 0 : it->second.live();
}

void EventDispatcher::Dispatch(std::string_view eventName, const EventPayload& data) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end() || it->second.live() == 0) return;
  Listeners& l = it->second;
  // After the copy below, l is not used again: a callback may call Clear, which destroys it.
  if (l.removed > 0) l.Compact();
  // Listeners may add or remove listeners meanwhile.
  std::vector<std::shared_ptr<Entry>> snapshot = l.list;
  for (const auto& entry : snapshot) {
    if (entry->removed) continue;
    Callback callback = entry->callback;  // the entry may be dropped while it runs
    callback(data);
  }
}

// any_cast matches the exact type, so an unsigned or bool payload gives false and leaves out
// unchanged.
bool PayloadAsDouble(const EventPayload& payload, double& out) {
  if (const auto* f = std::any_cast<float>(&payload)) return out = *f, true;
  if (const auto* d = std::any_cast<double>(&payload)) return out = *d, true;
  if (const auto* i = std::any_cast<int>(&payload)) return out = *i, true;
  if (const auto* l = std::any_cast<long long>(&payload))
    return out = static_cast<double>(*l), true;
  if (const auto* l = std::any_cast<long>(&payload)) return out = static_cast<double>(*l), true;
  return false;
}

}  // namespace gh
