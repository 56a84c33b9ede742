#pragma once
// Straight-line movers: MoveObject goes from a start to a target at a fixed
// speed in local space and stops there (or hides its object); WaveScript is
// the wave that sweeps over the fish tank when its bottom changes.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace Game {

class MoveObject : public gh::Behaviour {
 public:
  float Width = 0;
  bool HideAfterMoveOver = false;
  gh::Vec3 StartPosition{0};
  gh::Vec3 TargetPosition{0};
  float Speed = 0;  // local units per second

  // Starts a move: places the object at `from`, activates it and this behaviour.
  void MoveFromTo(const gh::Vec3& from, const gh::Vec3& to, float speed);

  void Update() override;

 private:
  gh::Vec3 _direction{0};
  float _updateTime = 0;
};

class WaveScript : public MoveObject {
 public:
  // Horizontal distance kept between the wave and the picture that follows it.
  float CenterOffset = 0;
};

}  // namespace Game
