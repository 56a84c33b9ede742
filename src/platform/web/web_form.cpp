/*
 * Builds a form body by appending escaped fields to one string. AddField escapes name and value
 * separately and writes the '=' and '&' around them raw. Both characters are in the escape table,
 * so one inside a name or value can't pass for a separator.
 */
#include "platform/web/web_form.h"

#include <array>

namespace gh {

namespace {

// true for every byte that is written as %xx.
constexpr std::array<bool, 256> MakeEscapeTable() {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = b < 0x20 || b > 0x7E;
  for (unsigned char c : std::string_view("@&;:<>=?\"'/\\!#%+$,{}|^[]`")) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kEscape = MakeEscapeTable();

}  // namespace

void WebForm::AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Unsigned, so a byte such as 0xE9 indexes the table at 233, not at a negative position, and
  // comes out as %e9.
  for (unsigned char c : text) {
    // The table has no entry for the space, so it is caught here.
    if (c == ' ') {
      out += "%20";
    } else if (kEscape[c]) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string WebForm::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void WebForm::AddField(std::string_view name, std::string_view value) {
  if (!empty_) data_ += '&';
  empty_ = false;
  AppendEscaped(data_, name);
  data_ += '=';
  AppendEscaped(data_, value);
}

const std::vector<std::pair<std::string, std::string>>& WebForm::headers() {
  static const std::vector<std::pair<std::string, std::string>> kHeaders{
      {"Content-Type", "application/x-www-form-urlencoded"}};
  return kHeaders;
}

}  // namespace gh
