#pragma once
// A map from string to string that keeps its entries in the order they were
// first added: request data, header maps and the default headers all go on
// the wire in that order. Lookups are linear while the map holds a handful of
// entries (a flat vector keeps its storage when a pooled request reuses it);
// past kIndexFrom entries a hash index takes over, so a script's table of
// 100000 entries is copied in linear time rather than quadratic.
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
    const std::size_t at = IndexOf(name);
    return at == kNone ? nullptr : &entries_[at].second;
  }
  std::string* Find(std::string_view name) {
    return const_cast<std::string*>(static_cast<const StringMap*>(this)->Find(name));
  }
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }

  // Adds when absent; false (and no change) when the name is present.
  bool Add(std::string_view name, std::string_view value) {
    if (Contains(name)) return false;
    Append(name, value);
    return true;
  }
  // Replaces the value in place, or adds at the end.
  void Set(std::string_view name, std::string_view value) {
    if (std::string* old = Find(name)) {
      old->assign(value);
    } else {
      Append(name, value);
    }
  }
  bool Remove(std::string_view name) {
    const std::size_t at = IndexOf(name);
    if (at == kNone) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    Reindex();
    return true;
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::span<const StringPair> pairs() const { return entries_; }

  friend bool operator==(const StringMap& a, const StringMap& b) {
    return a.entries_ == b.entries_;
  }

  static constexpr std::size_t kIndexFrom = 32;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t IndexOf(std::string_view name) const {
    if (!index_.empty()) {
      auto it = index_.find(std::string(name));
      return it == index_.end() ? kNone : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == name) return i;
    return kNone;
  }
  void Append(std::string_view name, std::string_view value) {
    entries_.emplace_back(std::string(name), std::string(value));
    if (!index_.empty())
      index_.emplace(entries_.back().first, entries_.size() - 1);
    else if (entries_.size() > kIndexFrom)
      Reindex();
  }
  // Positions move when an entry is removed; small maps keep no index.
  void Reindex() {
    index_.clear();
    if (entries_.size() <= kIndexFrom) return;
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

  StringPairs entries_;
  std::unordered_map<std::string, std::size_t> index_;  // name -> position, for large maps
};

}  // namespace Game
