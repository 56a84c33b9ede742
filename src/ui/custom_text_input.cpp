/*
 * Translates prompt texts, then leaves their decoding to the base class.
 */
#include "ui/custom_text_input.h"

#include "ui/ui_translation.h"

namespace Game {

std::string CustomTextInput::DecodePromptText(std::string_view pText) {
  return InputTextField::DecodePromptText(TranslateUIText(pText));
}

}  // namespace Game
