/*
 * Checks bytes against the rules of UTF-8 and turns them into text. SequenceLength judges one
 * sequence at a time; IsValidUtf8 steps through the input with it. GetString runs that check
 * first, so valid input is copied whole and only other input is rebuilt piece by piece.
 */
#include "net/http/text_encoding.h"

#include <cstddef>

namespace Game {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 when ill-formed;
// `bad` then holds the length of its maximal valid prefix (at least 1).
std::size_t SequenceLength(std::span<const std::uint8_t> s, std::size_t i, std::size_t& bad) {
  const std::uint8_t b0 = s[i];
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    // The narrower bounds shut out overlong forms: E0 80 80 fails at its second byte, so bad stays
    // 1.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return 0;
    const std::uint8_t b = s[i + k];
    const std::uint8_t min = k == 1 ? lo : 0x80;
    const std::uint8_t max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    // For E2 82 41 the third byte fails with bad at 2, so GetString puts one U+FFFD for E2 82 and
    // reads 41 afresh.
    bad = k + 1;
  }
  return need;
}

}  // namespace

const TextEncoding& TextEncoding::UTF8() {
  static const TextEncoding encoding;
  return encoding;
}

bool TextEncoding::IsValidUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = SequenceLength(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string TextEncoding::GetString(std::span<const std::uint8_t> bytes) const {
  if (IsValidUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
  std::string text;
  text.reserve(bytes.size() + 8);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = SequenceLength(bytes, i, bad);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      // bad is at least 1, so the loop moves on.
      i += bad;
    } else {
      text.append(reinterpret_cast<const char*>(bytes.data() + i), n);
      i += n;
    }
  }
  return text;
}

}  // namespace Game
