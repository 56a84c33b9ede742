#pragma once
// Turns received bytes into text. UTF-8 is the only encoding in use: valid
// input is copied as it is; each ill-formed sequence (the longest prefix of
// a valid sequence, or one stray byte) becomes U+FFFD, so the text is always
// valid UTF-8 whatever the peer sent.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Game {

class TextEncoding {
 public:
  static const TextEncoding& UTF8();

  std::string_view Name() const { return "utf-8"; }
  std::string GetString(std::span<const std::uint8_t> bytes) const;

  // Whether `bytes` is well-formed UTF-8 as it stands.
  static bool IsValidUtf8(std::span<const std::uint8_t> bytes);

 private:
  TextEncoding() = default;
};

}  // namespace Game
