#pragma once
// The size a text takes when drawn. The toolkit sizes auto-sized text fields
// with it; a presentation layer with real fonts installs its own, and the
// default estimates from the font size (0.6 em per Latin character, 1 em per
// wide one, lines of size + lineSpacing), which keeps layouts deterministic
// without fonts.
#include <string_view>

#include "platform/math/math.h"
#include "platform/ui/text_format.h"

namespace gh::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual Vec2 Measure(const TextContent& content) const;

  // The visible characters of an HTML text (tags dropped, entities decoded).
  static std::string StripHtml(std::string_view html);
};

}  // namespace gh::ui
