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

// Rotation about z of an engine rotation (q = qy * qx * qz), in radians: what
// a 2D body turns by when its object is turned. Read from the rotated x axis
// as the engine's Euler decomposition does, without the other two angles.
inline float ZAngleRadians(const Quat& q) {
  float r10 = 2.0f * (q.x * q.y + q.w * q.z);
  float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  return std::atan2(r10, r11);
}

}  // namespace gh
