/*
 * Estimates text size without fonts, from character widths and the format's numbers. Measure
 * strips markup from HTML content, then walks the code points once, tracking the current line's
 * width, the widest line and the line count.
 */
#include "platform/ui/text_measurer.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace gh::ui {

namespace {

// Decodes one UTF-8 code point at `i` (advancing it); invalid bytes count as one.
std::uint32_t NextCodePoint(std::string_view s, size_t& i) {
  auto c = static_cast<unsigned char>(s[i++]);
  int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
  // Keeps the lead byte's payload bits; each following byte adds six. For E4 BD A0 the mask is
  // 0x0f, giving 4, then 0x13d, then 0x4f60.
  std::uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (s[i] & 0x3f);
  return cp;
}

bool IsWide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115f) || (cp >= 0x2e80 && cp <= 0xa4cf) ||
         (cp >= 0xac00 && cp <= 0xd7a3) || (cp >= 0xf900 && cp <= 0xfaff) ||
         (cp >= 0xff00 && cp <= 0xff60) || (cp >= 0x20000 && cp <= 0x3fffd);
}

}  // namespace

std::string TextMeasurer::StripHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c == '<') {
      size_t end = html.find('>', i);
      // An unclosed tag drops the rest of the text.
      if (end == std::string_view::npos) break;
      if (html.substr(i, 3) == "<br") out += '\n';
      i = end;
    } else if (c == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool decoded = false;
      for (const auto& [name, ch] : kEntities)
        if (html.substr(i, name.size()) == name) {
          out += ch;
          // The loop's own increment covers the entity's last character. Decoded output is not
          // scanned again, so nothing is decoded twice.
          i += name.size() - 1;
          decoded = true;
          break;
        }
      if (!decoded) out += c;
    } else {
      out += c;
    }
  }
  return out;
}

Vec2 TextMeasurer::Measure(const TextContent& content) const {
  std::string plain = content.html ? StripHtml(content.text) : content.text;
  const float em = static_cast<float>(std::max(content.format.size, 1));
  const float lineHeight = em + static_cast<float>(content.format.lineSpacing);
  const float spacing = static_cast<float>(content.format.letterSpacing);
  const float limit = content.singleLine ? 0 : content.maxWidth;
  float widest = 0, line = 0;
  int lines = plain.empty() ? 0 : 1;
  for (size_t i = 0; i < plain.size();) {
    std::uint32_t cp = NextCodePoint(plain, i);
    if (cp == '\n') {
      if (!content.singleLine) {
        widest = std::max(widest, line);
        line = 0;
        ++lines;
      }
      continue;
    }
    float advance = (IsWide(cp) ? em : 0.6f * em) + spacing;
    // Breaks between any two characters, not at words. With size 10, no letter spacing and limit
    // 15, "abc" wraps at width 12 into two lines. Testing line > 0 stops a character wider than
    // the limit from leaving an empty line before it.
    if (limit > 0 && line > 0 && line + advance > limit) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += advance;
  }
  widest = std::max(widest, line);
  // Spacing counts only between lines: size 10 with spacing 3 gives height 10 for one line and 23
  // for two.
  return {widest,
          lines > 0 ? lines * lineHeight - static_cast<float>(content.format.lineSpacing) : 0};
}

}  // namespace gh::ui
