#pragma once
// The framework's language enumeration (32-bit values shared with the back end).
#include <cstdint>

namespace gh {

enum class Language : std::int32_t {
  English = 10,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Uyghur = 65,
  Unknown = 42,
};

}  // namespace gh
