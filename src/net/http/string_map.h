#pragma once
// A map from string to string that keeps its entries in the order they were
// first added: request data, header maps and the default headers all go on
// the wire in that order. Lookups are linear; these maps hold a handful of
// entries, and a flat vector keeps its storage when a pooled request reuses it.
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Game {

using StringPair = std::pair<std::string, std::string>;
using StringPairs = std::vector<StringPair>;

class StringMap {
 public:
  using const_iterator = StringPairs::const_iterator;

  StringMap() = default;
  StringMap(std::initializer_list<StringPair> entries) {
    for (const auto& [name, value] : entries) Set(name, value);
  }

  const std::string* Find(std::string_view name) const {
    for (const auto& entry : entries_)
      if (entry.first == name) return &entry.second;
    return nullptr;
  }
  std::string* Find(std::string_view name) {
    return const_cast<std::string*>(static_cast<const StringMap*>(this)->Find(name));
  }
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }

  // Adds when absent; false (and no change) when the name is present.
  bool Add(std::string_view name, std::string_view value) {
    if (Contains(name)) return false;
    entries_.emplace_back(std::string(name), std::string(value));
    return true;
  }
  // Replaces the value in place, or adds at the end.
  void Set(std::string_view name, std::string_view value) {
    if (std::string* old = Find(name)) {
      old->assign(value);
    } else {
      entries_.emplace_back(std::string(name), std::string(value));
    }
  }
  bool Remove(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == name) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { entries_.clear(); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::span<const StringPair> pairs() const { return entries_; }

  friend bool operator==(const StringMap&, const StringMap&) = default;

 private:
  StringPairs entries_;
};

}  // namespace Game
