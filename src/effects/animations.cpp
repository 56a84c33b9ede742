/*
 * Rotation adds a step to the current pose each frame, while scale and height are set outright, so
 * only rotation builds on earlier frames.
 */
#include "effects/animations.h"

#include <cmath>

#include "platform/engine/world.h"

namespace Game {

void RotateAnimation::Update() {
  float dt = world().time().deltaTime;
  transform().Rotate(gh::Vec3(x, y, z) * dt, gh::Space::Self);
}

float PingPongScaleAnimation::PingPong(float v) const {
  if (duration <= 0) return 0;
  float period = 2 * duration;
  // With duration 2 the period is 4: v = 5 gives m = 1 and the result 1; v = -1 leaves -1, lifted
  // to 3, and gives 1 again.
  float m = std::fmod(v, period);
  if (m < 0) m += period;
  return duration - std::fabs(m - duration);
}

void PingPongScaleAnimation::Update() {
  float t = static_cast<float>(world().time().time);
  transform().SetLocalScale(
      {baseScale + PingPong(t * x), baseScale + PingPong(t * y), baseScale + PingPong(t * z)});
}

void KeepPositionY::Update() {
  gh::Vec3 p = transform().position();
  if (std::fabs(p.y - keepY) > 0.01f) transform().SetPosition({p.x, keepY, p.z});
}

}  // namespace Game
