#pragma once
// A 2D rigid body: the Box2D body of a game object and of the colliders on it
// and below it (down to the next rigid body).
//
// The body is created when the component is first enabled and kept while the
// object goes in and out of a pool: disabling only switches the Box2D body off
// (which ends its contacts), so reusing an object allocates nothing. The
// transform stays the source of truth for placement: before each step the
// world copies moved transforms into their bodies, after the step it copies
// dynamic bodies back. Values set while the body does not exist yet (velocity,
// position) are kept and applied when it is created.
//
// A kinematic or static body whose colliders are all triggers is a trigger
// body: the world keeps it out of Box2D's broad phase (its Box2D body stays
// switched off, in a Box2D world that is never stepped), finds its overlaps
// itself and moves it by its velocity as Box2D would. A body that turns from one kind into the
// other (a solid collider added, a trigger made solid, a new body type) ends its trigger contacts
// and meets what it overlaps afresh.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/prefetch.h"
#include "platform/math/math.h"
#include "platform/physics2d/physics2d_math.h"

class b2Body;

namespace gh {

class Collider2D;
class Physics2DWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class CollisionDetectionMode2D { Discrete = 0, Continuous = 1 };

class Rigidbody2D : public Component {
 public:
  Rigidbody2D();
  ~Rigidbody2D() override;

  // Editor-set fields; changes made to them directly take effect at the next
  // step (the setters below apply them at once).
  // Ordered to pack tightly: the step compares them with what was applied.
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  // Continuous: swept collision against every other body, not only static ones.
  CollisionDetectionMode2D collisionDetection = CollisionDetectionMode2D::Discrete;
  float gravityScale = 1;
  float drag = 0;  // linear damping
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  bool sleepingAllowed = true;

  RigidbodyType2D GetBodyType() const { return bodyType; }
  void SetBodyType(RigidbodyType2D type);
  void SetFreezeRotation(bool freeze);
  void SetCollisionDetection(CollisionDetectionMode2D mode);
  void SetGravityScale(float scale);

  Vec2 position() const;
  void SetPosition(const Vec2& p);  // moves the body and the transform's x and y
  float rotation() const;           // degrees, counter-clockwise
  void SetRotation(float degrees);  // turns the body and the transform about z
  Vec2 velocity() const;
  void SetVelocity(const Vec2& v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);
  float mass() const;
  bool IsAwake() const;
  void WakeUp();
  void AddForce(const Vec2& force);
  void AddImpulse(const Vec2& impulse);

  // Asks for what the world's sync reads of it (see prefetch.h).
  void PrefetchSyncState() const {
    const char* end = reinterpret_cast<const char*>(&colliders_ + 1);
    for (auto* p = reinterpret_cast<const char*>(this); p < end; p += 64) Prefetch(p);
    Prefetch(end - 1);
  }

  // Null until first enabled, or once the physics world is gone. A trigger
  // body's Box2D body is given its pose here when it was left behind.
  b2Body* body() const;
  const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Physics2DWorld;
  friend class Collider2D;
  // Creates the body when it does not exist yet (a collider may ask first).
  b2Body* EnsureBody();
  void ApplySettings();
  // Writes the synced pose into the Box2D body when a sync left it behind.
  void ApplyPose() const;
  // Applies the fields when they differ from what the body was given.
  void ApplyChangedSettings();

  struct Settings {
    RigidbodyType2D bodyType;
    CollisionDetectionMode2D collisionDetection;
    float gravityScale, drag, angularDrag;
    bool freezeRotation, sleepingAllowed;
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  Settings CurrentSettings() const {
    return {bodyType,    collisionDetection, gravityScale,   drag,
            angularDrag, freezeRotation,     sleepingAllowed};
  }
  // What the world's sync reads every step comes first, after the editor
  // fields: a tank of fish syncs thousands of bodies a frame.
  Settings applied_{};
  b2Body* body_ = nullptr;
  // Pose last exchanged with the transform (world x, y and z turn). A
  // trigger body's angle is worked out only when its Box2D body is written.
  Vec2 syncedPosition_{0};
  ZTurn syncedTurn_;
  mutable float syncedAngle_ = 0;
  mutable bool angleStale_ = false;  // syncedAngle_ is not yet syncedTurn_'s
  float SyncedAngle() const {
    if (angleStale_) syncedAngle_ = AngleOf(syncedTurn_), angleStale_ = false;
    return syncedAngle_;
  }
  bool syncedOnce_ = false;
  mutable bool poseStale_ = false;  // the Box2D body is not yet at the synced pose
  bool triggerMode_ = false;        // a trigger body, out of Box2D's broad phase
  bool shapesShallow_ = false;
  // A trigger body's Box2D velocity may be other than zero (it is read in
  // the step only while this is set, and cleared when it is zero).
  mutable bool velocityMaybeSet_ = true;
  bool triggerProxiesStale_ = true;
  // What the colliders' shapes were last checked against (Physics2DWorld::SyncBody).
  std::uint32_t colliderEdits_ = 0;  // colliders attached, detached or resized
  std::uint32_t shapesColliderEdits_ = ~0u;
  Vec2 shapesScale_{0};
  std::uint32_t shapesChildChanges_ = 0;
  std::uint64_t shapesLayerChanges_ = 0;
  // Its colliders' proxies in the trigger tree, moved with it every step. A
  // fish has one to three: they live inside the body (a list of its own on
  // the heap would be one more line to fetch per fish), more go on after.
  std::array<int, 4> triggerProxies_{};
  std::uint8_t triggerProxyCount_ = 0;  // in triggerProxies_
  std::vector<Collider2D*> colliders_;
  std::vector<int> moreTriggerProxies_;

  ObjectRef<Physics2DWorld> scene_;
  int sceneIndex_ = -1;  // slot in the world's list of enabled bodies
  Vec2 pendingVelocity_{0};
  float pendingAngularVelocity_ = 0;
  bool toldNotFinite_ = false;  // a value that is not finite was refused and reported
  // True (and reported, once per body) when `finite` is false.
  bool Refused(bool finite, const char* what);
};

}  // namespace gh
