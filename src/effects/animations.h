#pragma once
// Endless per-frame animations: rotation about the object's own axes,
// ping-pong scaling, and a height lock.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace Game {

// Turns by (x, y, z) degrees per second about its own axes.
class RotateAnimation : public gh::Behaviour {
 public:
  float x = 0, y = 0, z = 0;
  void Update() override;
};

// Local scale = baseScale + a triangle wave rising from 0 to `duration` and
// back, of period 2 * duration, run at x, y and z times game time per axis.
class PingPongScaleAnimation : public gh::Behaviour {
 public:
  float duration = 0;
  float x = 0, y = 0, z = 0;
  float baseScale = 1;
  void Update() override;
  // The triangle wave at v.
  float PingPong(float v) const;
};

// Holds the object's world height at keepY (moves of more than 0.01 are undone).
class KeepPositionY : public gh::Behaviour {
 public:
  float keepY = 0;
  void Update() override;
};

}  // namespace Game
