/*
 * Moves a value one step toward its target by a spring formula and hands the new velocity back
 * through the reference for the next call. The scalar version does the work for single values; the
 * angle versions rework the target and pass it on, axis by axis for Euler angles. The point
 * version repeats the same arithmetic on vectors, so a change to one formula belongs in both.
 */
#include "platform/math/smoothing.h"

#include <algorithm>
#include <cmath>

namespace gh::math {
namespace {

// A critically damped spring integrated exactly for one step, with the
// exponential approximated by its Padé-like series: 1 / (1 + x + 0.48x² + 0.235x³).
float Decay(float x) {
  // Stands for e^-x: at x = 1 it gives 1 / 2.715 = 0.3683 against 0.3679.
  return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = Decay(omega * deltaTime);
  const float goal = target;

  // The speed cap works as a cap on distance: with maxSpeed 4 and smoothTime 0.5, a target 10 away
  // is treated as 2 away, while `goal` keeps the real one.
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;

  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;

  // Never pass the real goal.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    velocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
  // Going from 350 to 10 becomes going from 350 to 370.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = Decay(omega * deltaTime);
  const Vec3 goal = target;

  Vec3 change = current - target;
  const float maxChange = maxSpeed * smoothTime;
  const float sqrLength = glm::dot(change, change);
  // Scaled as a whole to keep the direction; a zero length fails the test and so never divides.
  if (sqrLength > maxChange * maxChange) change = change / std::sqrt(sqrLength) * maxChange;
  const Vec3 clampedTarget = current - change;

  const Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vec3 output = clampedTarget + (change + temp) * decay;

  // Never pass the real goal along the line from the start.
  if (glm::dot(goal - current, output - goal) > 0.0f) {
    output = goal;
    velocity = Vec3(0);
  }
  return output;
}

Vec3 SmoothDampAngles(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
  return {SmoothDampAngle(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
          SmoothDampAngle(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
          SmoothDampAngle(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

}  // namespace gh::math
