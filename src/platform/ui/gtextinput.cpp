/*
 * Adds a prompt, an editable flag and a length limit to the text field, and copies typed text back
 * into it. The settings are kept here as well as on the input display object, so a newly created
 * one can be given them.
 */
#include "platform/ui/gtextinput.h"

#include "platform/ui/json_fields.h"

namespace gh::ui {

GTextInput::GTextInput() {
  SetType(ObjectType::InputText);
  // The base default sizes the field to its text; an input keeps its own box.
  SetAutoSize(AutoSizeType::None);
}

void GTextInput::SetPromptText(std::string_view prompt) {
  promptText_ = prompt;
  if (InputTextField* input = inputTextField()) input->SetPromptText(prompt);
}

void GTextInput::SetEditable(bool editable) {
  editable_ = editable;
  if (InputTextField* input = inputTextField()) input->editable = editable;
}

void GTextInput::SetMaxLength(int length) {
  maxLength_ = length;
  if (InputTextField* input = inputTextField()) input->maxLength = length;
}

void GTextInput::OnDisplayObjectCreated(DisplayObject& display) {
  GTextField::OnDisplayObjectCreated(display);
  if (auto* input = dynamic_cast<InputTextField*>(&display)) {
    input->editable = editable_;
    input->maxLength = maxLength_;
    if (!promptText_.empty()) input->SetPromptText(promptText_);
    input->onChanged.Add(Callback<void()>(
        [this] {
          // Written directly, since SetText would push the typed text back through variables and
          // markup.
          text_ = textField().text.text;
          DispatchEvent(EventType::Changed);
        },
        CallbackId{this, nullptr, 0}));
  }
}

void GTextInput::HandleDispose() {
  // The callback captures this, so it must be removed by the id it was added with. Checking
  // hasDisplayObject first avoids asking for a display object when there is none.
  if (InputTextField* input = hasDisplayObject() ? inputTextField() : nullptr)
    input->onChanged.Remove(CallbackId{this, nullptr, 0});
}

void GTextInput::Setup(const nlohmann::json& d) {
  GTextField::Setup(d);
  using namespace json_fields;
  if (Has(d, "prompt")) SetPromptText(String(d, "prompt"));
  if (Has(d, "editable")) SetEditable(Boolean(d, "editable", true));
  if (Has(d, "maxLength")) SetMaxLength(Integer(d, "maxLength", 0));
}

}  // namespace gh::ui
