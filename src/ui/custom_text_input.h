#pragma once
// The display object of the host's text inputs: the prompt is translated
// into the current language before the toolkit decodes it (UBB to HTML).
#include <string>
#include <string_view>

#include "platform/ui/input_text_field.h"

namespace Game {

class CustomTextInput : public gh::ui::InputTextField {
 protected:
  std::string DecodePromptText(std::string_view pText) override;
};

}  // namespace Game
