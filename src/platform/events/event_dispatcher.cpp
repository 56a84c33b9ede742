#include "platform/events/event_dispatcher.h"

#include <algorithm>

namespace gh {

void EventDispatcher::AddListener(std::string_view eventName, ListenerKey key, Callback callback) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) it = listeners_.emplace(std::string(eventName), EntryList{}).first;
  it->second.push_back(std::make_shared<Entry>(Entry{key, std::move(callback)}));
}

bool EventDispatcher::RemoveListener(std::string_view eventName, ListenerKey key) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return false;
  EntryList& list = it->second;
  for (auto e = list.rbegin(); e != list.rend(); ++e) {
    if ((*e)->key == key) {
      (*e)->removed = true;
      list.erase(std::next(e).base());
      return true;
    }
  }
  return false;
}

void EventDispatcher::RemoveAllListeners(std::string_view eventName) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return;
  for (auto& e : it->second) e->removed = true;
  it->second.clear();
}

void EventDispatcher::Clear() {
  for (auto& [name, list] : listeners_)
    for (auto& e : list) e->removed = true;
  listeners_.clear();
}

bool EventDispatcher::HasListener(std::string_view eventName, ListenerKey key) const {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& e) { return e->key == key; });
}

size_t EventDispatcher::ListenerCount(std::string_view eventName) const {
  auto it = listeners_.find(eventName);
  return it == listeners_.end() ? 0 : it->second.size();
}

void EventDispatcher::Dispatch(std::string_view eventName, const EventPayload& data) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end() || it->second.empty()) return;
  EntryList snapshot = it->second;  // listeners may add or remove listeners meanwhile
  for (const auto& entry : snapshot) {
    if (entry->removed) continue;
    Callback callback = entry->callback;  // the entry may be dropped while it runs
    callback(data);
  }
}

bool PayloadAsDouble(const EventPayload& payload, double& out) {
  if (const auto* f = std::any_cast<float>(&payload)) return out = *f, true;
  if (const auto* d = std::any_cast<double>(&payload)) return out = *d, true;
  if (const auto* i = std::any_cast<int>(&payload)) return out = *i, true;
  if (const auto* l = std::any_cast<long long>(&payload)) return out = static_cast<double>(*l), true;
  if (const auto* l = std::any_cast<long>(&payload)) return out = static_cast<double>(*l), true;
  return false;
}

}  // namespace gh
