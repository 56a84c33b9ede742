/*
 * Turns template names into physics enum values, and follows a cast hit or contact report to the
 * body or transform behind it. The accessors answer null when a link in the chain is gone. The
 * parsers share one table lookup, so they match names and report failures alike.
 */
#include "platform/physics3d/physics_types.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/rigidbody.h"

namespace gh {

// Null has two causes here: the collider has been destroyed since the cast, or it is alive but has
// no body attached.
Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider();
  return c ? c->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  Collider* c = collider();
  return c ? &c->transform() : nullptr;
}

// This is the transform of the other object in the contact, as `gameObject` is filled from the
// other collider.
Transform* Collision::transform() const {
  return gameObject ? &gameObject->transform() : nullptr;
}

namespace {

// Matching is exact and case-sensitive, and the first entry in table order wins.
template <class E, size_t N>
E ParseNamed(std::string_view name, const std::array<std::pair<const char*, E>, N>& table,
             const char* what) {
  for (const auto& [n, value] : table)
    if (name == n) return value;
  // Built only on failure. "force" gives: unknown force mode 'force' (valid: Force, Acceleration,
  // Impulse, VelocityChange).
  std::string valid;
  for (const auto& [n, value] : table) valid += (valid.empty() ? "" : ", ") + std::string(n);
  throw std::invalid_argument("unknown " + std::string(what) + " '" + std::string(name) +
                              "' (valid: " + valid + ")");
}

}  // namespace

ForceMode ParseForceMode(std::string_view name) {
  // The array size must equal the number of entries in each of these tables: a spare slot would
  // hold a null name, which the lookup cannot compare.
  static constexpr std::array<std::pair<const char*, ForceMode>, 4> kNames{{
      {"Force", ForceMode::Force},
      {"Acceleration", ForceMode::Acceleration},
      {"Impulse", ForceMode::Impulse},
      {"VelocityChange", ForceMode::VelocityChange},
  }};
  return ParseNamed(name, kNames, "force mode");
}

CollisionDetectionMode ParseCollisionDetectionMode(std::string_view name) {
  static constexpr std::array<std::pair<const char*, CollisionDetectionMode>, 4> kNames{{
      {"Discrete", CollisionDetectionMode::Discrete},
      {"Continuous", CollisionDetectionMode::Continuous},
      {"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic},
      {"ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative},
  }};
  return ParseNamed(name, kNames, "collision detection mode");
}

// Yields one value per name; callers join several with operator|. FreezePosition already stands
// for all three axes: 2 | 4 | 8 = 14.
RigidbodyConstraints ParseRigidbodyConstraint(std::string_view name) {
  static constexpr std::array<std::pair<const char*, RigidbodyConstraints>, 10> kNames{{
      {"None", RigidbodyConstraints::None},
      {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
      {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
      {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
      {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
      {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
      {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
      {"FreezePosition", RigidbodyConstraints::FreezePosition},
      {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
      {"FreezeAll", RigidbodyConstraints::FreezeAll},
  }};
  return ParseNamed(name, kNames, "rigid body constraint");
}

PhysicMaterialCombine ParsePhysicMaterialCombine(std::string_view name) {
  static constexpr std::array<std::pair<const char*, PhysicMaterialCombine>, 4> kNames{{
      {"Average", PhysicMaterialCombine::Average},
      {"Minimum", PhysicMaterialCombine::Minimum},
      {"Multiply", PhysicMaterialCombine::Multiply},
      {"Maximum", PhysicMaterialCombine::Maximum},
  }};
  return ParseNamed(name, kNames, "physic material combine mode");
}

}  // namespace gh
