#pragma once
// The host's text input (installed as the toolkit's input class): shown
// through a CustomTextInput, so its prompt appears translated; while on
// stage it follows the branch switches of the language like the host's text
// fields. What the user types is shown as typed.
#include <memory>

#include "platform/ui/gtextinput.h"

namespace Game {

class GCustomTextInput : public gh::ui::GTextInput {
 public:
  // Re-applies the format, then the prompt (translated again).
  void CheckReset();

 protected:
  std::unique_ptr<gh::ui::DisplayObject> CreateDisplayObject() override;
  void HandleAddedToStage() override;
  void HandleRemovedFromStage() override;
};

}  // namespace Game
