#pragma once
// Small marker components of the fish scene's templates.
#include <cstdint>
#include <string>

#include "platform/engine/component.h"

namespace Game {

// Names a point of a fish ("Head": the aim point and the anchor of the lock mark).
class GameObjectMark : public gh::Component {
 public:
  std::string MarkName = "Head";
};

// Added to the sorting order the scene gives the sprite renderer on the same object.
class ZOrderAddition : public gh::Component {
 public:
  std::int32_t Addition = 0;
};

}  // namespace Game
