/*
 * Implements scalar, vector and rotation helpers as free functions that share no mutable state.
 * Public angles are in degrees and are converted to radians just around the trigonometric and GLM
 * calls. Degenerate input such as zero vectors, parallel directions or gimbal lock is mostly
 * caught before a division or normalization and gets a fixed fallback. Euler, EulerAngles and
 * WithEulerZ depend on one rotation order, so a change to it must be made in all three.
 */
#include "platform/math/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace gh::math {

// If min exceeds max, the result is min.
float Clamp(float value, float min, float max) { return std::max(min, std::min(max, value)); }
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}
float Repeat(float value, float length) {
  // floor rounds down for negative values too, so Repeat(-30, 360) is 330. The clamp catches
  // rounding that lands just outside the range. length must not be zero.
  return Clamp(value - std::floor(value / length) * length, 0.0f, length);
}
float PingPong(float value, float length) {
  // One full bounce spans twice the length: PingPong(5, 3) keeps 5 within 6 and returns 3 - |5 -
  // 3| = 1.
  value = Repeat(value, length * 2.0f);
  return length - std::fabs(value - length);
}
float MoveTowards(float current, float target, float maxDelta) {
  // Returning target itself avoids overshoot and ends exactly on it. A negative maxDelta moves
  // away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  // From 350 to 10 the difference -340 repeats to 20. From 10 to 350 it is 340, which becomes -20.
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
bool Approximately(float a, float b) {
  // The tolerance grows with the larger magnitude, about 0.001 at 1000, and has a floor of 8e-6 so
  // that values near zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 delta = target - current;
  float distance = glm::length(delta);
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + delta / distance * maxDistance;
}

float Angle(const Vec3& from, const Vec3& to) {
  float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  float dot = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * kRad2Deg;
}
float Angle(const Vec2& from, const Vec2& to) { return Angle(Vec3(from, 0), Vec3(to, 0)); }
float SignedAngle(const Vec2& from, const Vec2& to) {
  float unsignedAngle = Angle(from, to);
  float cross = from.x * to.y - from.y * to.x;
  return cross < 0.0f ? -unsignedAngle : unsignedAngle;
}
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float unsignedAngle = Angle(from, to);
  // The axis only decides the sign. The size is the full angle between the vectors, not the angle
  // of their projections around the axis.
  float s = glm::dot(axis, glm::cross(from, to));
  return s < 0.0f ? -unsignedAngle : unsignedAngle;
}
Vec3 Normalized(const Vec3& v) {
  float length = glm::length(v);
  return length > kEpsilon ? v / length : Vec3(0);
}
Vec2 Normalized(const Vec2& v) {
  float length = glm::length(v);
  return length > kEpsilon ? v / length : Vec2(0);
}
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) {
  float sqrMag = glm::dot(planeNormal, planeNormal);
  if (sqrMag < 1e-15f) return v;
  // Dividing by the squared length lets the normal have any length. Reflect has no such division
  // and needs a unit normal to mirror correctly.
  return v - planeNormal * glm::dot(v, planeNormal) / sqrMag;
}
Vec3 Reflect(const Vec3& direction, const Vec3& normal) {
  return direction - 2.0f * glm::dot(normal, direction) * normal;
}
Vec2 Reflect(const Vec2& direction, const Vec2& normal) {
  return direction - 2.0f * glm::dot(normal, direction) * normal;
}

Quat Euler(const Vec3& degrees) {
  Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, kRight);
  Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, kUp);
  Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, kForward);
  return qy * qx * qz;
}
Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // Snaps values just under a full turn to 0, so a rounding error such as -0.00001 does not read
  // as nearly 360.
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}
}  // namespace

Vec3 EulerAngles(const Quat& qIn) {
  // For R = Ry * Rx * Rz the matrix entry m[2][1] (row 1, column 2) is -sin(x).
  glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // glm is column-major: m[col][row].
  float sinX = -m[2][1];
  sinX = Clamp(sinX, -1.0f, 1.0f);
  float x, y, z;
  if (std::fabs(sinX) > 0.99999f) {
    // Gimbal lock: fold z into y.
    x = std::asin(sinX);
    z = 0.0f;
    // At x = 90 only y - z can be recovered, so Euler(90, 30, 10) reads back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
  } else {
    // asin limits x to -90..90 before wrapping, so Euler(100, 0, 0) comes back as the equivalent
    // (80, 180, 180).
    x = std::asin(sinX);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat WithEulerZ(const Quat& qIn, float degrees) {
  // Flat rotations (about z alone, the 2D case) have Euler x = y = 0.
  if (qIn.x == 0.0f && qIn.y == 0.0f) return glm::angleAxis(degrees * kDeg2Rad, kForward);
  Quat q = glm::normalize(qIn);
  // q = qy * qx * qz(z), so q * qz(degrees - z) = qy * qx * qz(degrees). z is
  // read off as EulerAngles reads it; in gimbal lock EulerAngles folds z into
  // y, and only the full decomposition gives the same x and y.
  float sinX = -2.0f * (q.y * q.z - q.w * q.x);
  if (std::fabs(sinX) > 0.99999f) {
    Vec3 e = EulerAngles(q);
    return Euler(Vec3(e.x, e.y, degrees));
  }
  float z = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  // The z turn is the rightmost factor, so a correction multiplied on the right changes z alone:
  // going from 30 to 90 appends a turn of 60.
  return q * glm::angleAxis(degrees * kDeg2Rad - z, kForward);
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  Vec3 n = Normalized(axis);
  if (n == Vec3(0)) return kIdentity;
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 z = Normalized(forward);
  if (z == Vec3(0)) return kIdentity;
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < kEpsilon) {
    // forward parallel to up: pick any right vector perpendicular to forward
    x = glm::cross(std::fabs(z.y) < 0.9f ? kUp : kRight, z);
  }
  x = glm::normalize(x);
  // y is rebuilt from z and x because up need not be perpendicular to forward, and the basis must
  // be orthonormal for quat_cast.
  Vec3 y = glm::cross(z, x);
  glm::mat3 basis(x, y, z);  // columns
  return glm::normalize(glm::quat_cast(basis));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = Normalized(from), b = Normalized(to);
  if (a == Vec3(0) || b == Vec3(0)) return kIdentity;
  float d = glm::dot(a, b);
  if (d > 1.0f - 1e-6f) return kIdentity;
  // For opposite vectors both 1 + d and the cross product vanish, leaving no axis to read. Any
  // axis perpendicular to a gives a valid half turn, and kUp serves when a lies along kRight.
  if (d < -1.0f + 1e-6f) {
    Vec3 axis = glm::cross(kRight, a);
    if (glm::length(axis) < kEpsilon) axis = glm::cross(kUp, a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  Vec3 axis = glm::cross(a, b);
  // Normalizing (1 + d, a x b) yields the half-angle quaternion without trigonometry. At 90
  // degrees d is 0 and w becomes about 0.707, the cosine of 45.
  return glm::normalize(Quat(1.0f + d, axis.x, axis.y, axis.z));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float dot = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : std::acos(dot) * 2.0f * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees between them and a limit of 30, t is 1/3. The zero-angle return above keeps
  // this division valid.
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }

Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale) {
  // Points are scaled first, then rotated, then moved, so the scale acts along the object's own
  // axes.
  Mat4 m = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
  return glm::scale(m, scale);
}

}  // namespace gh::math
