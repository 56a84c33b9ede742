#pragma once
// A text resource as scripts receive it: its name and its content (which
// may be any bytes).
#include <string>

namespace gh {

struct TextAsset {
  std::string name;
  std::string text;
};

}  // namespace gh
