#pragma once
// Conversions between the engine's math types and Bullet's, and the tags the
// physics world puts on Bullet's collision objects. Internal to physics3d.
#include <btBulletDynamicsCommon.h>

#include "platform/math/math.h"

namespace gh::bullet {

inline btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  Quat r;
  r.x = q.x(), r.y = q.y(), r.z = q.z(), r.w = q.w();
  return r;
}
inline btTransform ToBt(const Vec3& position, const Quat& rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

// btCollisionObject::getUserIndex(): what the user pointer points at.
inline constexpr int kStandaloneCollider = 1;  // a Collider
inline constexpr int kBody = 2;                // a Rigidbody

// btCollisionObject::getUserIndex2(): the material's combine modes.
inline int PackCombine(int friction, int bounce) {
  return friction | (bounce << 4);
}
inline int FrictionCombine(const btCollisionObject& o) {
  return o.getUserIndex2() & 0xF;
}
inline int BounceCombine(const btCollisionObject& o) {
  return (o.getUserIndex2() >> 4) & 0xF;
}

}  // namespace gh::bullet
