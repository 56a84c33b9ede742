#pragma once
// Lays text out for drawing: bidirectional order by FriBidi (Uyghur and
// other right-to-left scripts), shaping by HarfBuzz (joined Arabic letters,
// ligatures, marks), fonts from the fallback chain, line breaks at spaces
// (and between ideographs) when a width is set, and alignment. A
// right-to-left paragraph that is aligned to the start is laid out from the
// right.
//
// Positions are in pixels, origin at the top-left of the text's box, y down
// (the UI toolkit's coordinates); each glyph's pen position is on its line's
// baseline.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace gh::present {

class Font;
class FontLibrary;

enum class TextAlign { Start, Left, Center, Right };
enum class TextBaseDirection { Auto, LeftToRight, RightToLeft };

struct TextStyle {
  std::string font;  // family; "" = sans-serif
  int size = 16;     // pixels
  float lineSpacing = 3;
  float letterSpacing = 0;
  TextAlign align = TextAlign::Start;
  TextBaseDirection direction = TextBaseDirection::Auto;
  float maxWidth = 0;  // 0: no wrapping
  bool singleLine = false;
};

struct PlacedGlyph {
  Font* font;
  unsigned glyph;  // glyph index in the font
  Vec2 pen;        // on the baseline
  size_t cluster;  // index of the first character it draws (UTF-32, whole text)
};

struct TextLine {
  float width = 0;
  float baseline = 0;  // y of the baseline
  bool rightToLeft = false;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  Vec2 size{0, 0};  // width of the widest line (or maxWidth), height of all lines
};

std::u32string DecodeUtf8(std::string_view text);

TextLayout LayoutText(FontLibrary& fonts, std::string_view utf8, const TextStyle& style);

}  // namespace gh::present
