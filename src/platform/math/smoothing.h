#pragma once
// Critically damped smoothing toward a target, the engine's "smooth damp".
//
// The caller keeps the velocity between calls (one per smoothed value) and
// passes the frame time, so the functions hold no state and never read a
// clock. `smoothTime` is roughly the time the value needs to reach the
// target; `maxSpeed` bounds how fast it may move. The value never overshoots
// the target: when a step would pass it, the result is the target and the
// velocity is set to match.
#include <limits>

#include "platform/math/math.h"

namespace gh::math {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);

// As SmoothDamp, for angles in degrees: takes the shorter way round. The
// result is near `current` (not wrapped into 0..360).
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed = kInfinity);

// As SmoothDamp, for points: `maxSpeed` bounds the length of the move.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed = kInfinity);

// Each Euler angle with SmoothDampAngle, velocities per axis.
Vec3 SmoothDampAngles(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                      float deltaTime, float maxSpeed = kInfinity);

}  // namespace gh::math
