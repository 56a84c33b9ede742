#pragma once
// A string key and its string value, as scripts pass header and form
// entries around.
#include <string>

namespace gh {

struct KeyValuePair {
  std::string key;
  std::string value;
  friend bool operator==(const KeyValuePair&, const KeyValuePair&) = default;
};

}  // namespace gh
