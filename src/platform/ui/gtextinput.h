#pragma once
// A text input: a text field with a prompt, edited through its display
// object (an InputTextField). CreateDisplayObject is the hook that lets a
// subclass show itself with an input display class of its own.
#include <string>
#include <string_view>

#include "platform/ui/gtextfield.h"
#include "platform/ui/input_text_field.h"

namespace gh::ui {

class GTextInput : public GTextField {
 public:
  GTextInput();

  std::string promptText() const { return promptText_; }
  void SetPromptText(std::string_view prompt);
  bool editable() const { return editable_; }
  void SetEditable(bool editable);
  int maxLength() const { return maxLength_; }
  void SetMaxLength(int length);

  // The input display object (null if a subclass shows itself otherwise).
  InputTextField* inputTextField() { return dynamic_cast<InputTextField*>(&displayObject()); }

  // What the user typed (from the display object); raises onChanged.
  EventListener& onChanged() { return Listener(EventType::Changed); }

  void Setup(const nlohmann::json& description) override;

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override {
    return std::make_unique<InputTextField>();
  }
  void OnDisplayObjectCreated(DisplayObject& display) override;
  void HandleDispose() override;

 private:
  std::string promptText_;
  bool editable_ = true;
  int maxLength_ = 0;
};

}  // namespace gh::ui
