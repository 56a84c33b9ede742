/*
 * Checks a header's name and value byte by byte and turns the first failure into a message.
 * HttpHeaderProblem tests the name before the value, so a pair with both wrong is reported for its
 * name only. Names pass through Shown before they enter the message.
 */
#include "platform/web/http_header.h"

#include <algorithm>
#include <cstdio>

namespace gh {
namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61, while '@' (0x40)
  // becomes 0x60 and stays outside the range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name as it may appear in a message: printable, cut short.
std::string Shown(std::string_view name) {
  constexpr std::size_t kMax = 64;
  std::string out;
  for (unsigned char c : name.substr(0, kMax)) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // An escape such as \x0a takes four characters plus the terminator, so it fits.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (name.size() > kMax) out += "...";
  return out;
}

}  // namespace

bool IsHttpToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsTokenChar(static_cast<unsigned char>(c));
  });
}

bool IsHttpHeaderValue(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

std::optional<std::string> HttpHeaderProblem(std::string_view name, std::string_view value) {
  if (!IsHttpToken(name)) return "Invalid header name \"" + Shown(name) + "\"";
  if (!IsHttpHeaderValue(value))
    return "Invalid header value for \"" + Shown(name) + "\": control characters are not allowed";
  return std::nullopt;
}

}  // namespace gh
