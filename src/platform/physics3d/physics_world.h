#pragma once
// The 3D physics world of a scene (one per World, made on first use by the
// first collider or body, or by Of()). It is a Simulation: the world's frame
// loop steps it after each FixedUpdate pass, unless automatic simulation is
// switched off and its owner steps it itself with Step().
//
// One step: transforms moved by code are pushed into the physics engine
// (kinematic bodies follow their transforms, moved static colliders move),
// the engine advances by dt, dynamic bodies' poses are written back to their
// transforms, and then contact and trigger reports go to the behaviours of
// both objects (Enter on the first step two colliders touch, Stay while they
// do, Exit on the first step they no longer do). Reports run after the solver,
// so velocities read in a handler are those after the contact.
//
// Collision reports need at least one dynamic body; trigger reports need a
// trigger and a body (dynamic or kinematic) on either side. A collider that
// leaves the world (disabled, its object deactivated) sends no Exit.
//
// Scene queries (ray and sphere casts) see the current transforms and hit
// the first collider along the way whose layer is in the mask; a sphere cast
// ignores colliders the sphere already overlaps at its start.
#include <cstdint>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/world.h"
#include "platform/math/ray.h"
#include "platform/physics3d/physics_types.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace gh {

class Collider;
class Rigidbody;

class PhysicsWorld : public Component, public Simulation {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The scene's physics world, made on first use.
  static PhysicsWorld& Of(World& world);

  bool autoSimulation() const { return autoSimulation_; }
  void SetAutoSimulation(bool on) { autoSimulation_ = on; }
  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& gravity);
  // Whether queries hit triggers when they pass QueryTriggerInteraction::UseGlobal.
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
  // Contact points farther apart than this are not reported as touching.
  float contactOffset() const { return contactOffset_; }
  void SetContactOffset(float offset) { contactOffset_ = offset; }

  // The frame loop's automatic step: Step(dt) when automatic simulation is on.
  void Simulate(float dt) override;
  // One step of dt seconds now, with its reports.
  void Step(float dt);
  // Pushes transforms moved by code into the engine (steps and queries do it themselves).
  void SyncTransforms();
  std::int64_t stepCount() const { return stepCount_; }

  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = kInfiniteDistance,
               std::uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfiniteDistance,
               std::uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
  }
  // Sweeps a sphere of `radius` from `origin` along `direction`.
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                  float maxDistance = kInfiniteDistance,
                  std::uint32_t layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // The engine itself, for tests and measurements.
  btDiscreteDynamicsWorld& bullet();

  void Awake() override;
  void OnDestroy() override;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddStandalone(Collider& collider);
  void RemoveStandalone(Collider& collider);
  // The collider leaves: its pairs are forgotten and its pending reports dropped.
  void ForgetCollider(const Collider& collider);
  bool WantsQueryTriggers(QueryTriggerInteraction triggers) const;

  std::unique_ptr<Impl> impl_;
  bool autoSimulation_ = true;
  bool queriesHitTriggers_ = true;
  float contactOffset_ = 0.01f;
  Vec3 gravity_{0, -9.81f, 0};
  std::int64_t stepCount_ = 0;
};

}  // namespace gh
