#pragma once
// The engine's conventions, written once on top of GLM.
//
// Coordinates are left-handed: x right, y up, z forward (away from a default
// camera). Angles are in degrees. Euler angles (x, y, z) compose as a rotation
// about z first, then x, then y: q = qy * qx * qz. With that, a positive
// rotation about z turns +y toward -x (counter-clockwise as the default camera
// sees it) and a positive rotation about y turns +z toward +x.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gh {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-5f;

inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};
inline const Quat kIdentity{1, 0, 0, 0};

float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);
// Loops value into [0, length).
float Repeat(float value, float length);
// Bounces value between 0 and length.
float PingPong(float value, float length);
float MoveTowards(float current, float target, float maxDelta);
// Shortest difference from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
bool Approximately(float a, float b);
float Sign(float value);  // 1 for zero and positive values, -1 otherwise

Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
// Unsigned angle in degrees between two vectors (0 for a zero vector).
float Angle(const Vec3& from, const Vec3& to);
float Angle(const Vec2& from, const Vec2& to);
// Signed angle in degrees from `from` to `to`, counter-clockwise positive, in [-180, 180].
float SignedAngle(const Vec2& from, const Vec2& to);
// Signed angle about `axis`: positive when `from` turns to `to` as a positive rotation about axis.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 Normalized(const Vec3& v);  // zero for a (near) zero vector
Vec2 Normalized(const Vec2& v);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 Reflect(const Vec3& direction, const Vec3& normal);
Vec2 Reflect(const Vec2& direction, const Vec2& normal);

Quat Euler(const Vec3& degrees);
Quat Euler(float x, float y, float z);
// Euler angles of q in degrees, each in [0, 360), such that Euler(result) == q.
Vec3 EulerAngles(const Quat& q);
// Euler(x, y, degrees) where (x, y, z) = EulerAngles(q): q turned to another
// Euler z with its x and y kept, without the round trip through all three angles.
Quat WithEulerZ(const Quat& q, float degrees);
Quat AngleAxis(float degrees, const Vec3& axis);
// Turns +z to `forward` and +y as close to `up` as it can; identity for a zero forward.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat Slerp(const Quat& a, const Quat& b, float t);  // t clamped
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
Vec3 Rotate(const Quat& q, const Vec3& v);

Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace math
}  // namespace gh
