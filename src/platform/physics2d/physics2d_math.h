#pragma once
// Conversions between engine values and Box2D's, shared by the 2D physics files.
#include <cmath>

#include <box2d/b2_math.h>

#include "platform/math/math.h"

namespace gh {

inline b2Vec2 ToB2(const Vec2& v) {
  return b2Vec2(v.x, v.y);
}
inline Vec2 ToVec(const b2Vec2& v) {
  return Vec2(v.x, v.y);
}

// Box2D stops the program on a value that is not a finite number (its
// asserts are on in the system library), and its mass and inertia sums
// overflow for shapes of more than about a billion units: a script's
// division by zero or runaway size must not take the game down. Poses,
// velocities and forces that are not finite are refused; shapes are kept
// within this many units of their body.
inline constexpr float kMaxShapeExtent = 1e6f;
inline bool IsFinite(float v) {
  return std::isfinite(v);
}
inline bool IsFinite(const Vec2& v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// Rotation about z of an engine rotation (q = qy * qx * qz), in radians: what
// a 2D body turns by when its object is turned. Read from the rotated x axis
// as the engine's Euler decomposition does, without the other two angles.
inline float ZAngleRadians(const Quat& q) {
  float r10 = 2.0f * (q.x * q.y + q.w * q.z);
  float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  return std::atan2(r10, r11);
}

}  // namespace gh
