#pragma once
// The entry behaviour, created with the first scene. When it wakes it fixes
// the frame rate, keeps the screen awake, registers the host plug-ins with
// the plug-in framework and starts the framework. The patch's template
// "StartView" (a UI panel with a StartView behaviour), when it has one, is
// the start screen.
#include "platform/engine/component.h"

namespace Game {

class Main : public gh::Behaviour {
 public:
  static constexpr const char* kStartViewTemplate = "StartView";

  void Awake() override;
};

}  // namespace Game
