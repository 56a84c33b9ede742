/*
 * Hands the base input a CustomTextInput as its display object, and on each arrival on stage sets
 * the prompt again and keeps CheckReset subscribed to branch changes until removal.
 */
#include "ui/gcustom_text_input.h"

#include "ui/custom_text_input.h"
#include "ui/ui_translation.h"

namespace Game {

void GCustomTextInput::CheckReset() {
  if (hasDisplayObject()) ApplyFormat();
  SetPromptText(promptText());
}

std::unique_ptr<gh::ui::DisplayObject> GCustomTextInput::CreateDisplayObject() {
  return std::make_unique<CustomTextInput>();
}

void GCustomTextInput::HandleAddedToStage() {
  GTextInput::HandleAddedToStage();
  CheckReset();
  SubscribeBranchChange(*this, [this] { CheckReset(); });
}

void GCustomTextInput::HandleRemovedFromStage() {
  GTextInput::HandleRemovedFromStage();
  UnsubscribeBranchChange(*this);
}

}  // namespace Game
