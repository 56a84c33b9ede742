#pragma once
// Development helpers: TestMono tints every renderer under it, TestScript
// writes a marker line to the engine log every frame.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace Game {

class TestMono : public gh::Behaviour {
 public:
  gh::Color color;
  void OnEnable() override { Apply(); }
  // Sets the own material colour of every sprite and skinned-mesh renderer
  // under the object, inactive ones included.
  void Apply();
};

class TestScript : public gh::Behaviour {
 public:
  void Update() override;
};

}  // namespace Game
