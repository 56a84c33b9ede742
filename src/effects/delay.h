#pragma once
// Hides its object at its first frame and shows it again after delayTime
// seconds of game time.
#include "platform/engine/component.h"

class Delay : public gh::Behaviour {
 public:
  float delayTime = 1;

  void Start() override;
  void DelayFunc();
};
