#pragma once
// The 2D physics world of a scene: one Box2D world, stepped after each
// FixedUpdate pass, with contact and trigger reports and the queries the
// game code needs (point and circle overlaps, ray and circle casts).
//
// It lives as a component on a hidden object ("Physics2DWorld") made on first
// use, so it goes away with the scene. Box2D calls back from inside its step
// where nothing may be changed; reports are therefore queued and delivered
// after the step, in the order they happened, to the behaviours of both
// sides' objects (a collider's object, and its rigid body's object when that
// is another one). A report made before a collider was switched off and on
// again (an object back from a pool) is dropped, so a new life never sees a
// contact of the old one. Contacts that end because a collider or body is
// switched off report their end too, at the next delivery.
//
// Layers map to Box2D category bits: each physics layer in use gets one of
// the 16 bits on first use and its mask follows the layer collision matrix.
//
// Trigger bodies (kinematic or static rigid bodies whose colliders are all
// triggers: fish moved by their transforms; lone trigger colliders) stay out
// of Box2D's broad phase;
// the world finds their overlaps with dynamic bodies itself (TriggerTree)
// and reports them like any other trigger contact.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"
#include "platform/math/math.h"
#include "platform/physics2d/collision2d.h"
#include "platform/physics2d/trigger_tree.h"

class b2World;
class b2Fixture;

namespace gh {

class Collider2D;
class Rigidbody2D;
struct ContactListener2D;
struct ShapeSpec;

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

class Physics2DWorld : public Component, public Simulation {
 public:
  Physics2DWorld();
  ~Physics2DWorld() override;

  // The scene's 2D world, made on first use.
  static Physics2DWorld& Of(World& world);
  // Null when the scene has none (or it is being torn down).
  static Physics2DWorld* Find(const World& world);

  // Null once the world is gone (the scene is being torn down).
  b2World* b2() const { return b2_.get(); }

  Vec2 gravity() const;
  void SetGravity(const Vec2& gravity);
  int velocityIterations = 8;
  int positionIterations = 3;
  // Swept collision of moving bodies against static ones (and of continuous
  // bodies against all); off makes fast bodies able to pass through thin walls.
  void SetContinuousPhysics(bool on);
  bool continuousPhysics() const;
  // Off: the scene's fixed steps leave this world alone and its owner calls Step.
  void SetAutoSimulation(bool on);
  bool autoSimulation() const { return autoSimulation_; }
  // Queries first copy moved transforms into their bodies.
  bool autoSyncTransforms = true;
  // Contacts closing slower than this (units per second) do not bounce,
  // whatever their bounciness: a body grazing a wall slides along it.
  float velocityThreshold() const { return velocityThreshold_; }
  void SetVelocityThreshold(float speed);

  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  std::uint32_t GetLayerCollisionMask(int layer) const { return collisionMatrix_[Index(layer)]; }

  void Simulate(float dt) override { Step(dt); }
  // Copies transforms in, steps, copies dynamic bodies out, delivers reports.
  void Step(float dt);
  // Moved transforms into bodies, new shapes for changed colliders.
  void SyncTransforms();
  // Delivers queued contact reports now.
  void DeliverReports();
  // Brings one collider's body up to date with its transform.
  void SyncCollider(Collider2D& collider);
  // Drops the waiting reports of a collider that is being destroyed.
  void Forget(const Collider2D& collider);

  // The first collider under the point, among those whose layer is in the mask.
  Collider2D* OverlapPoint(const Vec2& point, std::uint32_t layerMask = kAllLayers);
  int OverlapPointAll(const Vec2& point, std::vector<Collider2D*>& out,
                      std::uint32_t layerMask = kAllLayers);
  Collider2D* OverlapCircle(const Vec2& center, float radius, std::uint32_t layerMask = kAllLayers);
  int OverlapCircleAll(const Vec2& center, float radius, std::vector<Collider2D*>& out,
                       std::uint32_t layerMask = kAllLayers);
  // Nearest hit along the ray; colliders that contain the origin are hit at distance 0.
  RaycastHit2D Raycast(const Vec2& origin, const Vec2& direction,
                       float distance = std::numeric_limits<float>::infinity(),
                       std::uint32_t layerMask = kAllLayers);
  // Nearest hit of a circle swept along the direction; colliders that the
  // circle overlaps at the start are hit at distance 0.
  RaycastHit2D CircleCast(const Vec2& origin, float radius, const Vec2& direction, float distance,
                          std::uint32_t layerMask = kAllLayers);

  int bodyCount() const;
  // Box2D's contacts and the overlaps of trigger bodies.
  int contactCount() const;
  // Fixtures of trigger bodies (kept out of Box2D's broad phase).
  int triggerFixtureCount() const { return triggers_.proxyCount(); }
  // Whether the body is kept out of Box2D's broad phase as a trigger body.
  static bool IsTriggerBody(const Rigidbody2D& body);
  // Reports waiting for delivery.
  size_t pendingReports() const { return events_.size(); }

  void Awake() override;
  void OnDestroy() override;

  // The behaviours a collider's reports go to, refreshed when the component
  // lists of `objects` (its object, its body's object or null) changed.
  static void RefreshListeners(Collider2D& collider, GameObject* const (&objects)[2],
                               std::uint64_t componentChanges);
  static bool ListenersStale(const Collider2D& collider, std::uint64_t componentChanges);
  static const std::vector<ContactListener2D>& Listeners(const Collider2D& collider);

  // Box2D's own callbacks queue through these.
  void QueueBegin(b2Fixture* a, b2Fixture* b, const void* contact);
  void QueueEnd(b2Fixture* a, b2Fixture* b);

  // Held around Box2D calls that can end contacts (destroying a fixture,
  // switching a body off): their reports are delivered when the call is
  // over, never from inside Box2D, where a handler that changed the world
  // would break the loop that is running.
  class Mutation {
   public:
    explicit Mutation(Physics2DWorld& world) : world_(world) { ++world_.mutating_; }
    ~Mutation();
    Mutation(const Mutation&) = delete;
    Mutation& operator=(const Mutation&) = delete;

   private:
    Physics2DWorld& world_;
  };

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  class Listener;
  struct Event {
    bool begin = false;
    bool trigger = false;
    // Plain pointers: a collider that is destroyed clears itself out of
    // the waiting reports (Forget), so none can point at freed memory.
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    std::uint32_t generationA = 0;
    std::uint32_t generationB = 0;
    Vec2 normal{0};  // from A towards B
    int count = 0;
    Vec2 points[2]{};
    Vec2 relativeVelocity{0};  // of B relative to A
  };
  static int Index(int layer) { return layer < 0 || layer > 31 ? 0 : layer; }
  std::uint16_t CategoryOf(int layer);
  std::uint16_t MaskOf(int layer);
  void RefreshFilters();
  void AddBody(Rigidbody2D& body);
  void RemoveBody(Rigidbody2D& body);
  void AddLoneCollider(Collider2D& collider);
  void RemoveLoneCollider(Collider2D& collider);
  void SyncBody(Rigidbody2D& body);
  // Every body and lone collider; with sortBodies (the step's own sync) also
  // lists the dynamic bodies and the kinematic trigger bodies that move by
  // velocity, for the rest of the step.
  void SyncAll(bool sortBodies);
  void SortBody(Rigidbody2D& body);
  void SyncLoneCollider(Collider2D& collider);
  // Puts an enabled body in or out of trigger mode, as its type, velocity and
  // colliders now ask, and switches its Box2D body on or off to match.
  void ApplyBodyMode(Rigidbody2D& body);
  // A collider with a body of its own leaves the broad phase while it is a trigger.
  void ApplyLoneMode(Collider2D& collider);
  // Moves a body's Box2D body, with its colliders' fixtures, into `to` (the
  // stepped world or the parked one), switched off; pointers to the old
  // fixtures must be gone (its trigger proxies and overlaps).
  void Rehome(Rigidbody2D& body, b2World& to);
  void AddTriggerProxies(Collider2D& collider);
  void MoveTriggerProxies(Rigidbody2D& body, const b2Transform& xf, bool reshaped);
  void MoveTriggerProxies(const Collider2D& collider, bool reshaped);
  void RemoveTriggerProxies(Collider2D& collider);
  // Ends (and reports the end of) the trigger overlaps of a collider, or of
  // every collider of a body, before it goes away, is switched off or
  // changes kind: as a mover (a dynamic body's) and as a trigger.
  void EndTriggerOverlaps(Collider2D& collider);
  void EndTriggerOverlaps(Rigidbody2D& body);
  void UpdateTriggers();
  // Kinematic trigger bodies move by their velocity, as Box2D moves the others.
  void MoveTriggerBodies(float dt);
  void QueueTriggerChanges();
  void WriteBack();
  void Deliver(const Event& event);
  // Whether a fixture's shape at a pose passes a query's test (the pose and
  // shape of a trigger fixture are the trigger tree's).
  using ShapeTest = std::function<bool(b2Fixture&, const b2Shape&, const b2Transform&)>;
  Collider2D* QueryFirst(const Vec2& lower, const Vec2& upper, std::uint32_t mask,
                         const ShapeTest& accept, std::vector<Collider2D*>* all);

  std::unique_ptr<b2World> b2_;
  // Never stepped: the Box2D bodies of trigger bodies live here. Box2D's
  // step walks every body of its world several times (island flags, fixture
  // sync, forces), switched off or not; a tank of fish would have it read
  // thousands of bodies it has nothing to do with.
  std::unique_ptr<b2World> parked_;
  std::unique_ptr<Listener> listener_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> loneColliders_;
  std::vector<Event> events_;
  std::vector<Event> delivering_;
  std::vector<ShapeSpec> scratch_;
  TriggerTree triggers_;
  std::vector<Rigidbody2D*> dynamic_;                // of this step, enabled
  std::vector<Rigidbody2D*> movingTriggers_;         // of this step
  std::uint64_t bodiesVersion_ = 0;                  // counts changes of bodies_
  std::vector<Collider2D*> movers_;                  // scratch: colliders of dynamic bodies
  std::vector<TriggerTree::Change> triggerChanges_;  // scratch
  std::uint32_t collisionMatrix_[32];
  std::int8_t layerCategory_[32];
  int categoriesUsed_ = 0;
  bool autoSimulation_ = true;
  float velocityThreshold_ = 1.0f;
  bool stepping_ = false;
  bool inDelivery_ = false;
  int mutating_ = 0;
};

// Whether bodies and colliders may still call into a world: it is there, not
// destroyed, and its Box2D world not yet torn down.
inline bool WorldAlive(const ObjectRef<Physics2DWorld>& world) {
  Physics2DWorld* w = world.Get();
  return w && !w->destroyed() && w->b2();
}

}  // namespace gh
