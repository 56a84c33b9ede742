#pragma once
// What contact reports and queries of the 2D physics world hand out.
#include <array>
#include <cstdint>

#include "platform/math/math.h"

namespace gh {

class Collider2D;
class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
  Vec2 point{0};
  Vec2 normal{0};  // from the other collider towards this one's side of the contact
};

// One side's view of a solid contact: `collider` is the other collider,
// `otherCollider` the receiver's own.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;       // of `collider`, may be null
  Rigidbody2D* otherRigidbody = nullptr;  // of `otherCollider`, may be null
  // The other side's object: its rigid body's object when it has one.
  GameObject* gameObject = nullptr;
  Vec2 relativeVelocity{0};
  int contactCount = 0;
  std::array<ContactPoint2D, 2> contacts{};
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Vec2 point{0};
  Vec2 normal{0};
  Vec2 centroid{0};  // centre of the cast shape at the hit (the point itself for rays)
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

}  // namespace gh
