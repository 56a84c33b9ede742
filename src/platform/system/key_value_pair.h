#pragma once
// A string key and its string value, as scripts pass header and form
// entries around.
#include <string>
#include <utility>

namespace gh {

struct KeyValuePair {
  // Spelled out: clang before 16 cannot build an aggregate from parentheses,
  // as the binding's constructor does.
  KeyValuePair() = default;
  KeyValuePair(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}

  std::string key;
  std::string value;
  friend bool operator==(const KeyValuePair&, const KeyValuePair&) = default;
};

}  // namespace gh
