#pragma once
// The framework's language enumeration (32-bit values shared with the back end).
#include <cstdint>

namespace gh {

enum class Language : std::int32_t {
  Arabic = 1,
  English = 10,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Uyghur = 65,
  Unknown = 42,
};

// Arabic and Uyghur are written right to left.
constexpr bool IsRightToLeft(Language language) {
  return language == Language::Arabic || language == Language::Uyghur;
}

}  // namespace gh
