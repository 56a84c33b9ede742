/*
 * Update computes the position from the start point and the elapsed time, so a local position set
 * elsewhere is overwritten while the move runs.
 */
#include "effects/move_object.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace Game {

void MoveObject::MoveFromTo(const gh::Vec3& from, const gh::Vec3& to, float speed) {
  StartPosition = from;
  TargetPosition = to;
  Speed = speed;
  _direction = gh::math::Normalized(to - from);
  _updateTime = 0;
  transform().SetLocalPosition(from);
  gameObject().SetActive(true);
  SetEnabled(true);
}

void MoveObject::Update() {
  _updateTime += world().time().deltaTime;
  gh::Vec3 p = StartPosition + _direction * (_updateTime * Speed);
  // Positive once p has passed the target: going from x = 0 to 10, p at 10.5 gives 0.5, and p is
  // put back to exactly 10.
  if (glm::dot(_direction, p - TargetPosition) > 0) {
    if (HideAfterMoveOver) {
      gameObject().SetActive(false);
      return;
    }
    SetEnabled(false);
    p = TargetPosition;
  }
  transform().SetLocalPosition(p);
}

}  // namespace Game
