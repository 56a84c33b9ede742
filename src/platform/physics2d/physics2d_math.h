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

// Rotation about z of an engine rotation (q = qy * qx * qz): what a 2D body
// turns by when its object is turned. Read from the rotated x axis as the
// engine's Euler decomposition does, without the other two angles: a sine
// and a cosine up to a common positive factor.
struct ZTurn {
  float s = 0, c = 1;
  friend bool operator==(const ZTurn&, const ZTurn&) = default;
};
inline ZTurn ZTurnOf(const Quat& q) {
  return {2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)};
}
// In radians.
inline float AngleOf(const ZTurn& turn) {
  return std::atan2(turn.s, turn.c);
}
inline float ZAngleRadians(const Quat& q) {
  return AngleOf(ZTurnOf(q));
}
// The turn as Box2D keeps it, without the angle: a tank's sync turns
// thousands of fish a step, and an angle costs an atan2 on the way in and a
// sine and cosine on the way out.
inline b2Rot RotOf(const ZTurn& turn) {
  float length = std::sqrt(turn.s * turn.s + turn.c * turn.c);
  if (!(length > 0) || !std::isfinite(length)) return b2Rot(AngleOf(turn));
  b2Rot r;
  r.s = turn.s / length;
  r.c = turn.c / length;
  return r;
}

}  // namespace gh
