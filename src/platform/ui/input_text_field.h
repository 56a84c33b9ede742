#pragma once
// The display object of a text input: a text display object that also
// shows a prompt while the text is empty. The prompt goes through
// DecodePromptText (UBB to HTML by default), a hook subclasses override.
#include <string>
#include <string_view>

#include "platform/lua/callback.h"
#include "platform/ui/display_object.h"

namespace gh::ui {

class InputTextField : public DisplayObject {
 public:
  InputTextField() : DisplayObject(DisplayKind::Text) {}

  const std::string& promptText() const { return promptText_; }
  void SetPromptText(std::string_view prompt);

  bool editable = true;
  int maxLength = 0;  // 0: no limit
  bool displayAsPassword = false;

  // The text typed so far (a keyboard, or a test, calls this).
  void ReplaceText(std::string_view text);
  Event<void()> onChanged;

 protected:
  virtual std::string DecodePromptText(std::string_view prompt);

 private:
  std::string promptText_;
};

}  // namespace gh::ui
