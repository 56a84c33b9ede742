#pragma once
// The entry behaviour, created with the first scene. When it wakes it fixes
// the frame rate, keeps the screen awake, registers the host plug-ins with
// the plug-in framework and starts the framework.
#include "platform/engine/component.h"

namespace Game {

class Main : public gh::Behaviour {
 public:
  void Awake() override;
};

}  // namespace Game
