#pragma once
// How a text is drawn: font, size, colour, alignment and decorations.
#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_types.h"

namespace gh::ui {

struct TextFormat {
  std::string font;  // a font name; empty = the toolkit's default font
  int size = 12;
  Color color{0, 0, 0, 1};
  AlignType align = AlignType::Left;
  VertAlignType verticalAlign = VertAlignType::Top;
  int lineSpacing = 3;
  int letterSpacing = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// The text a display object shows.
struct TextContent {
  std::string text;  // plain text, or HTML when `html` is set
  bool html = false;
  TextFormat format;
  // The direction the renderer lays the text out in: the field's own, or the
  // toolkit's base direction when the field leaves it undetermined.
  TextDirection direction = TextDirection::Undetermined;
  float maxWidth = 0;  // wrap or shrink beyond this width; 0 = no limit
  bool singleLine = false;
  // An input field's prompt, shown while its text is empty (HTML).
  std::string prompt;
};

}  // namespace gh::ui
