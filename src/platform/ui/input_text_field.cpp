/*
 * Keeps the raw prompt beside its decoded form, and replaces typed text, cut to maxLength code
 * points, raising onChanged only when the stored text differs.
 */
#include "platform/ui/input_text_field.h"

#include "platform/ui/ubb_parser.h"

namespace gh::ui {

void InputTextField::SetPromptText(std::string_view prompt) {
  promptText_ = prompt;
  text.prompt = DecodePromptText(prompt);
}

std::string InputTextField::DecodePromptText(std::string_view prompt) {
  return UBBParser::Parse(XMLEncode(prompt));
}

void InputTextField::ReplaceText(std::string_view value) {
  std::string s(value);
  if (maxLength > 0) {
    // Cut at a code-point boundary.
    size_t count = 0, i = 0;
    for (; i < s.size(); ++count) {
      if (count == static_cast<size_t>(maxLength)) break;
      auto c = static_cast<unsigned char>(s[i]);
      // The lead byte gives the length, so "éa" with maxLength 1 is cut at i = 2.
      i += c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    }
    s.resize(std::min(i, s.size()));
  }
  if (s == text.text) return;
  text.text = std::move(s);
  onChanged.Invoke();
}

}  // namespace gh::ui
