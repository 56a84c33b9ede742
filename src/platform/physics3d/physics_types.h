#pragma once
// Value types of the 3D physics: force modes, collision detection modes,
// constraints, physic materials, and what contact reports and scene queries
// hand back.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/math/math.h"

namespace gh {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// How AddForce changes a body's motion.
enum class ForceMode {
  Force = 0,           // mass-dependent, spread over the step
  Acceleration = 5,    // mass-independent, spread over the step
  Impulse = 1,         // mass-dependent, at once
  VelocityChange = 2,  // mass-independent, at once
};

enum class CollisionDetectionMode {
  Discrete = 0,
  Continuous = 1,             // swept against static geometry
  ContinuousDynamic = 2,      // swept against everything
  ContinuousSpeculative = 3,  // speculative contacts; the kinematic-friendly mode
};

// Bit flags, as the engine numbers them.
enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) |
                                           static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) &
                                           static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<std::uint32_t>(a) & 126u);
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) ==
         static_cast<std::uint32_t>(flag);
}

// How two materials' values combine; when the two colliders ask for
// different modes the later one in this list wins.
enum class PhysicMaterialCombine { Average = 0, Minimum = 2, Multiply = 1, Maximum = 3 };

// Surface of a collider. The physics engine has one friction coefficient;
// it uses `dynamicFriction` (`staticFriction` is kept for templates that set it).
struct PhysicMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
  friend bool operator==(const PhysicMaterial&, const PhysicMaterial&) = default;
};

// Whether scene queries see trigger colliders.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// Every layer but "Ignore Raycast" (2).
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// The first hit of a ray or sphere cast. It keeps a weak reference to the
// collider: a hit kept past the collider's destruction answers null.
struct RaycastHit {
  Vec3 point{0};       // where the cast touched the collider's surface
  Vec3 normal{0};      // surface normal there, unit length
  float distance = 0;  // how far the ray (or the sphere's centre) travelled
  ObjectRef<Collider> colliderRef;

  Collider* collider() const { return colliderRef.Get(); }
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};        // points from the other collider toward this one
  float separation = 0;  // negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A contact report as one of the two objects sees it. Pointers are valid for
// the duration of the callback.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, or null
  GameObject* gameObject = nullptr;
  Vec3 relativeVelocity{0};  // this body's velocity minus the other's
  Vec3 impulse{0};           // total impulse the solver applied to this object in the step
  std::vector<ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const {
    return contacts.at(static_cast<size_t>(index));
  }
  Transform* transform() const;
};

// Names as templates write them; throw std::invalid_argument listing the valid names.
ForceMode ParseForceMode(std::string_view name);
CollisionDetectionMode ParseCollisionDetectionMode(std::string_view name);
RigidbodyConstraints ParseRigidbodyConstraint(std::string_view name);
PhysicMaterialCombine ParsePhysicMaterialCombine(std::string_view name);

}  // namespace gh
