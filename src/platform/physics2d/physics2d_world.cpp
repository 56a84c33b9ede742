/*
 * Runs the 2D simulation of a scene on top of Box2D and answers its spatial queries. A step copies
 * transforms into bodies, updates trigger overlaps, steps Box2D, moves trigger bodies that have a
 * velocity, writes dynamic poses back and then delivers the queued reports. Bodies that are not
 * dynamic and have trigger colliders alone are kept in a second, unstepped Box2D world and tracked
 * by a separate trigger tree, so queries look in both places. Contacts found by either path become
 * events in one queue, and handlers run after the Box2D call that caused them has finished.
 */
#include "platform/physics2d/physics2d_world.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "platform/engine/game_object.h"
#include "platform/engine/prefetch.h"
#include "platform/log/logger.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_math.h"
#include "platform/physics2d/rigidbody2d.h"

namespace gh {

// Forwards Box2D's contact callbacks into the event queue. They arrive while the world is locked,
// when bodies may not be created or destroyed, so no handler is called from here.
class Physics2DWorld::Listener : public b2ContactListener {
 public:
  explicit Listener(Physics2DWorld& world) : world_(world) {}
  void BeginContact(b2Contact* contact) override {
    world_.QueueBegin(contact->GetFixtureA(), contact->GetFixtureB(), contact);
  }
  void EndContact(b2Contact* contact) override {
    world_.QueueEnd(contact->GetFixtureA(), contact->GetFixtureB());
  }

 private:
  Physics2DWorld& world_;
};

namespace {

// The fixture's user data holds the address of its collider. The result can be null, and callers
// test it before use.
Collider2D* ColliderOf(const b2Fixture* fixture) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

Rigidbody2D* BodyOf(const Collider2D* collider) {
  return collider ? collider->attachedRigidbody() : nullptr;
}

// The mask has one bit per layer: a collider on layer 3 passes when bit 3 (value 8) is set.
bool InMask(const Collider2D& collider, std::uint32_t mask) {
  int layer = collider.gameObject().layer();
  return (mask >> layer) & 1u;
}

// Calls `f` for each behaviour of the objects that hear about a collider's
// contacts: its own object and its rigid body's object, when active. The
// list is made again only when components came or went in the scene (or the
// collider changed bodies): most reports read nothing of the objects.
template <class F>
void ForEachListener(Collider2D& collider, const World& world, F&& f) {
  // Taken once before the handlers run, so the loop below can tell whether one of them made or
  // destroyed a component.
  std::uint64_t componentChanges = world.componentChanges();
  if (Physics2DWorld::ListenersStale(collider, componentChanges)) {
    // The body's object is added only when it differs from the collider's own, or behaviours there
    // would hear each report twice.
    GameObject* objects[2] = {&collider.gameObject(), nullptr};
    if (Rigidbody2D* rb = collider.attachedRigidbody(); rb && &rb->gameObject() != objects[0])
      objects[1] = &rb->gameObject();
    Physics2DWorld::RefreshListeners(collider, objects, componentChanges);
  }
  for (const ContactListener2D& listener : Physics2DWorld::Listeners(collider)) {
    // A handler that made or destroyed components leaves only the weak
    // references to be trusted for the rest of the list.
    Behaviour* b =
        world.componentChanges() == componentChanges ? listener.behaviour : listener.ref.Get();
    // Checked at call time, because the list may have been made while the object was still active
    // or the behaviour alive.
    if (!b || b->destroyed() || !b->gameObject().activeInHierarchy()) continue;
    f(*b);
  }
}

// Lets a std::function serve as a Box2D query callback. It keeps a reference, so the function must
// outlive the adapter; returning false ends the query.
class QueryAdapter : public b2QueryCallback {
 public:
  explicit QueryAdapter(const std::function<bool(b2Fixture&)>& f) : f_(f) {}
  bool ReportFixture(b2Fixture* fixture) override { return f_(*fixture); }

 private:
  const std::function<bool(b2Fixture&)>& f_;
};

}  // namespace

// At first every layer pair collides, and no layer has a Box2D category bit (-1) until CategoryOf
// is asked for one.
Physics2DWorld::Physics2DWorld() {
  std::fill(std::begin(collisionMatrix_), std::end(collisionMatrix_), kAllLayers);
  std::fill(std::begin(layerCategory_), std::end(layerCategory_), std::int8_t{-1});
}

Physics2DWorld::~Physics2DWorld() = default;

// Gets the scene's physics world, making a holder object for it on first use. Use Find where a
// lookup must not create one.
Physics2DWorld& Physics2DWorld::Of(World& world) {
  if (Physics2DWorld* existing = Find(world)) return *existing;
  GameObject& holder = world.CreateGameObject("Physics2DWorld");
  return holder.AddComponent<Physics2DWorld>();
}

// A service whose Box2D world is gone counts as absent, so callers never receive a world that is
// already torn down.
Physics2DWorld* Physics2DWorld::Find(const World& world) {
  Physics2DWorld* w = world.Service<Physics2DWorld>();
  return w && w->b2_ ? w : nullptr;
}

// Creates both Box2D worlds. The parked one has no gravity and no contact listener, and Step does
// not advance it; it just holds the bodies and fixtures of trigger bodies.
void Physics2DWorld::Awake() {
  b2_ = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  parked_ = std::make_unique<b2World>(b2Vec2(0, 0));
  listener_ = std::make_unique<Listener>(*this);
  b2_->SetContactListener(listener_.get());
  events_.reserve(256);
  delivering_.reserve(256);
  world().SetService(this);
  // Honours a SetAutoSimulation call made before Awake, which could do no more than store the
  // flag.
  if (autoSimulation_) world().AddSimulation(this);
}

// Tears down in dependency order: reports are dropped before the worlds go, and the trigger tree
// and body lists are emptied because they refer to fixtures and bodies of those worlds.
void Physics2DWorld::OnDestroy() {
  world().RemoveSimulation(this);
  if (world().Service<Physics2DWorld>() == this) world().SetService<Physics2DWorld>(nullptr);
  // Bodies and colliders check for a live world before touching Box2D.
  if (b2_) b2_->SetContactListener(nullptr);
  events_.clear();
  delivering_.clear();
  b2_.reset();
  parked_.reset();
  triggers_.Clear();
  dynamic_.clear();
  movingTriggers_.clear();
  // Bodies and colliders may outlive this component. Index -1 makes a later RemoveBody or
  // RemoveLoneCollider return at once instead of searching a list that was emptied.
  for (Rigidbody2D* rb : bodies_) rb->sceneIndex_ = -1, rb->triggerMode_ = false;
  for (Collider2D* c : loneColliders_) c->sceneIndex_ = -1, c->loneTrigger_ = false;
  bodies_.clear();
  loneColliders_.clear();
}

Vec2 Physics2DWorld::gravity() const {
  if (!b2_) return Vec2(0);
  return ToVec(b2_->GetGravity());
}

// A vector with an infinite or NaN part is ignored and the old gravity stays.
void Physics2DWorld::SetGravity(const Vec2& g) {
  if (b2_ && IsFinite(g)) b2_->SetGravity(ToB2(g));
}

void Physics2DWorld::SetContinuousPhysics(bool on) {
  if (b2_) b2_->SetContinuousPhysics(on);
}

bool Physics2DWorld::continuousPhysics() const {
  return b2_ && b2_->GetContinuousPhysics();
}

// Before Awake or after OnDestroy there is no Box2D world, so just the flag changes. Turning it
// off takes the world out of the scene's simulations; Step can still be called directly.
void Physics2DWorld::SetAutoSimulation(bool on) {
  autoSimulation_ = on;
  if (!b2_) return;
  if (on)
    world().AddSimulation(this);
  else
    world().RemoveSimulation(this);
}

// Box2D keeps the restitution threshold in each fixture, so existing ones must be rewritten.
// Parked fixtures are included since Rehome copies their threshold when a body returns to the
// stepped world.
void Physics2DWorld::SetVelocityThreshold(float speed) {
  velocityThreshold_ = speed;
  if (!b2_) return;
  for (b2World* w : {b2_.get(), parked_.get()})
    for (b2Body* b = w->GetBodyList(); b; b = b->GetNext())
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        f->SetRestitutionThreshold(speed);
}

// ---- layers -------------------------------------------------------------

void Physics2DWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  // The matrix is kept symmetric: ignoring layers 3 and 5 clears bit 5 in row 3 and bit 3 in row
  // 5. GetIgnoreLayerCollision may therefore read a single row.
  int a = Index(layerA), b = Index(layerB);
  if (ignore) {
    collisionMatrix_[a] &= ~(1u << b);
    collisionMatrix_[b] &= ~(1u << a);
  } else {
    collisionMatrix_[a] |= 1u << b;
    collisionMatrix_[b] |= 1u << a;
  }
  RefreshFilters();
}

bool Physics2DWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  return !((collisionMatrix_[Index(layerA)] >> Index(layerB)) & 1u);
}

// Maps 32 engine layers onto Box2D's 16 category bits, handing bits out as layers first turn up.
// The first layer asked for gets slot 0 and mask value 1, whatever its number, and the second gets
// slot 1 and value 2. A slot is kept once given.
std::uint16_t Physics2DWorld::CategoryOf(int layer) {
  int l = Index(layer);
  if (layerCategory_[l] < 0) {
    if (categoriesUsed_ >= 16) {
      static const Logger log("Physics2D");
      log.Error("more than 16 layers take part in 2D physics; layer {0} shares the last category",
                l);
      // Slot 15 (0x8000) is shared from the seventeenth layer on, so layers in it can no longer be
      // told apart by Box2D's filter.
      layerCategory_[l] = 15;
    } else {
      layerCategory_[l] = static_cast<std::int8_t>(categoriesUsed_++);
    }
    // Fixtures of layers that ignore this one must drop its new bit.
    for (int m = 0; m < 32; ++m)
      if (m != l && layerCategory_[m] >= 0 && !((collisionMatrix_[m] >> l) & 1u)) {
        // The slot is already stored, so a nested CategoryOf for this layer returns without coming
        // here again. One refresh covers all fixtures, hence the break.
        RefreshFilters();
        break;
      }
  }
  return static_cast<std::uint16_t>(1u << layerCategory_[l]);
}

// Builds the set of category bits a layer collides with. If two layers own bits 0 and 1 and this
// layer ignores the second, usedBits is 3 and mask is 1, which gives 0xfffd: bit 1 is off and the
// 14 unassigned bits stay on.
std::uint16_t Physics2DWorld::MaskOf(int layer) {
  int l = Index(layer);
  // Bits not given to any layer yet stay set: a layer that turns up later
  // collides with this one unless the matrix says otherwise (then the
  // filters are refreshed when it gets its bit).
  std::uint32_t usedBits = 0, mask = 0;
  // When layers share a slot, one of them that collides is enough to set the bit.
  for (int m = 0; m < 32; ++m) {
    if (layerCategory_[m] < 0) continue;
    std::uint32_t bit = 1u << layerCategory_[m];
    usedBits |= bit;
    if ((collisionMatrix_[l] >> m) & 1u) mask |= bit;
  }
  return static_cast<std::uint16_t>((mask | ~usedBits) & 0xffffu);
}

// Applies the filters again after the matrix or the category slots changed, in both worlds, so
// that a parked body also carries the right filter when it is moved back.
void Physics2DWorld::RefreshFilters() {
  if (!b2_) return;
  for (b2World* w : {b2_.get(), parked_.get()})
    for (b2Body* b = w->GetBodyList(); b; b = b->GetNext())
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        if (Collider2D* c = ColliderOf(f)) c->layer_ = -1;  // re-applied at the next sync
  // A second pass, so that everything is marked before the first filter is made. A collider is met
  // once per fixture, and the layer_ test leaves out one whose filter has already been made in
  // this pass.
  for (b2World* w : {b2_.get(), parked_.get()})
    for (b2Body* b = w->GetBodyList(); b; b = b->GetNext())
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        if (Collider2D* c = ColliderOf(f); c && c->layer_ < 0) c->ApplyFilter();
}

// ---- registration -------------------------------------------------------

void Physics2DWorld::AddBody(Rigidbody2D& body) {
  // An index of 0 or more means the body is registered already, so adding it again does nothing.
  if (body.sceneIndex_ >= 0) return;
  // SyncAll compares this count to notice bodies that came or went while it was running.
  ++bodiesVersion_;
  body.sceneIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(&body);
}

// Removes in constant time by moving the last body into the gap: taking A out of [A, B, C] leaves
// [C, B], with C's index changed to 0. Order in the list is not kept.
void Physics2DWorld::RemoveBody(Rigidbody2D& body) {
  int i = body.sceneIndex_;
  // Comparing the pointer as well as the range keeps a stale index from removing some other body.
  if (i < 0 || i >= static_cast<int>(bodies_.size()) || bodies_[static_cast<size_t>(i)] != &body)
    return;
  ++bodiesVersion_;
  bodies_[static_cast<size_t>(i)] = bodies_.back();
  bodies_[static_cast<size_t>(i)]->sceneIndex_ = i;
  bodies_.pop_back();
  // Must come last: when the removed body is itself the final entry, the lines above have just
  // written its index back.
  body.sceneIndex_ = -1;
}

void Physics2DWorld::AddLoneCollider(Collider2D& collider) {
  if (collider.sceneIndex_ >= 0) return;
  collider.sceneIndex_ = static_cast<int>(loneColliders_.size());
  loneColliders_.push_back(&collider);
}

// Same swap with the last entry as RemoveBody, so the moved collider's index has to be updated
// with it.
void Physics2DWorld::RemoveLoneCollider(Collider2D& collider) {
  int i = collider.sceneIndex_;
  if (i < 0 || i >= static_cast<int>(loneColliders_.size()) ||
      loneColliders_[static_cast<size_t>(i)] != &collider)
    return;
  loneColliders_[static_cast<size_t>(i)] = loneColliders_.back();
  loneColliders_[static_cast<size_t>(i)]->sceneIndex_ = i;
  loneColliders_.pop_back();
  collider.sceneIndex_ = -1;
}

// ---- stepping -----------------------------------------------------------

// A dynamic body put somewhere else wakes up to meet its new neighbours. A
// kinematic or static one stays asleep (an awake one costs an island and a
// fixture sweep in every step), unless a sleeping dynamic body is among its
// contacts: Box2D updates a contact only when one of its bodies is awake, so
// two sleepers would never meet. Such a contact exists once the fat boxes
// overlap, before the shapes do, so the wake-up comes in time.
static void WakeForMove(b2Body& body) {
  if (body.GetType() == b2_dynamicBody) {
    body.SetAwake(true);
    return;
  }
  if (body.IsAwake()) return;
  for (b2ContactEdge* e = body.GetContactList(); e; e = e->next)
    if (e->other->GetType() == b2_dynamicBody && !e->other->IsAwake()) {
      body.SetAwake(true);
      return;
    }
}

// Brings one body up to date with its object's transform. Settings go first, then colliders are
// reshaped if something they depend on changed, and last the pose is written either to the trigger
// tree or to Box2D. Velocities are left alone.
void Physics2DWorld::SyncBody(Rigidbody2D& rb) {
  b2Body* body = rb.body_;
  if (!body) return;
  rb.ApplyChangedSettings();
  const Transform& t = rb.transform();
  Vec3 position = t.position();
  ZTurn turn = ZTurnOf(t.rotation());
  Vec2 p2(position.x, position.y);
  // An object placed where no number is stays, for its body, where it was.
  if (!IsFinite(p2) || !IsFinite(turn.s) || !IsFinite(turn.c)) {
    // Returning here leaves the synced values untouched, so the next finite pose is compared with
    // the last good one.
    rb.Refused(false, "pose (from its transform)");
    return;
  }
  // The comparison is exact, so a transform at rest costs no Box2D call. The turn is compared as a
  // sine and cosine pair, which avoids an atan2 for each body.
  bool moved = !rb.syncedOnce_ || p2 != rb.syncedPosition_ || turn != rb.syncedTurn_;
  bool reshaped = false;
  if (!rb.colliders_.empty()) {
    Vec3 s = t.lossyScale();
    Vec2 scale(s.x, s.y);
    // Colliders on the body's object or its direct children keep their
    // shapes while the body's scale, its children's local poses, the layers
    // and the colliders themselves stay as they were: then none is visited.
    std::uint64_t layers = world().layerChanges();
    bool same = rb.shapesShallow_ && scale == rb.shapesScale_ &&
                t.childChanges() == rb.shapesChildChanges_ && layers == rb.shapesLayerChanges_ &&
                rb.colliderEdits_ == rb.shapesColliderEdits_;
    if (!same) {
      bool shallow = true;
      for (Collider2D* c : rb.colliders_) {
        reshaped |= c->SyncShapes(scale, false);
        // A collider deeper than a direct child hangs on transforms whose changes the body's own
        // childChanges does not vouch for, so one such collider keeps the shortcut off and all of
        // the body's colliders are checked in each sync.
        shallow = shallow && c->builtPathLength_ <= 1;
      }
      rb.shapesShallow_ = shallow;
      rb.shapesScale_ = scale;
      rb.shapesChildChanges_ = t.childChanges();
      rb.shapesLayerChanges_ = layers;
      rb.shapesColliderEdits_ = rb.colliderEdits_;
    }
  }
  if (moved || reshaped) {
    if (rb.triggerMode_) {
      // A trigger body's Box2D body is switched off: nothing reads its pose
      // but the trigger tree, which keeps its own. It is written only when
      // asked for (Rigidbody2D::ApplyPose), so a swimming fish costs no
      // write to its Box2D body and fixtures.
      MoveTriggerProxies(rb, b2Transform(ToB2(p2), RotOf(turn)), reshaped);
      rb.poseStale_ = true;
      rb.angleStale_ = true;
    } else {
      rb.syncedAngle_ = AngleOf(turn);
      rb.angleStale_ = false;
      body->SetTransform(ToB2(p2), rb.syncedAngle_);
      rb.poseStale_ = false;
      // A reshaped body that did not move is not woken here.
      if (moved) WakeForMove(*body);
    }
    // Remembered in both modes, since the next call decides from these values whether the body
    // moved.
    rb.syncedPosition_ = p2;
    rb.syncedTurn_ = turn;
    rb.syncedOnce_ = true;
  }
}

// Syncs a collider that has a static body of its own. No synced pose is cached: the transform is
// compared with the pose Box2D holds.
void Physics2DWorld::SyncLoneCollider(Collider2D& c) {
  b2Body* body = c.ownBody_;
  if (!body) return;
  const Transform& t = c.transform();
  Vec3 p = t.position();
  float angle = ZAngleRadians(t.rotation());
  if (!IsFinite(Vec2(p.x, p.y)) || !IsFinite(angle)) return;  // stays where it was
  Vec3 scale = t.lossyScale();
  bool reshaped = c.SyncShapes(Vec2(scale.x, scale.y), false);
  b2Vec2 bp = body->GetPosition();
  // SetTransform is needed after a reshape even at the same pose, because it is what refreshes the
  // fixtures' boxes in the broad phase.
  if (reshaped || bp.x != p.x || bp.y != p.y || body->GetAngle() != angle) {
    body->SetTransform(b2Vec2(p.x, p.y), angle);
    if (c.loneTrigger_) MoveTriggerProxies(c, reshaped);
  }
}

// Brings poses up to date outside a step, for queries. It leaves the dynamic and moving-trigger
// lists as the last step made them.
void Physics2DWorld::SyncTransforms() {
  SyncAll(false);
}

// Syncs all registered bodies and lone colliders. With sortBodies it also refills the lists that
// UpdateTriggers, MoveTriggerBodies and WriteBack walk later in the step.
void Physics2DWorld::SyncAll(bool sortBodies) {
  if (!b2_) return;
  std::uint64_t version = bodiesVersion_;
  if (sortBodies) dynamic_.clear(), movingTriggers_.clear();
  // Loops by index and reads the size each time, because a handler run by a sync may change the
  // list, which would invalidate iterators.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    // Two stages: the body's own state is fetched a full distance ahead, and its transform,
    // reached through that state, at half the distance, when the first fetch has had time to
    // arrive.
    if (i + kPrefetchAhead < bodies_.size()) bodies_[i + kPrefetchAhead]->PrefetchSyncState();
    if (i + kPrefetchAhead / 2 < bodies_.size())
      bodies_[i + kPrefetchAhead / 2]->transform().PrefetchPose();
    Rigidbody2D& rb = *bodies_[i];
    SyncBody(rb);
    if (sortBodies) SortBody(rb);
  }
  for (size_t i = 0; i < loneColliders_.size(); ++i) SyncLoneCollider(*loneColliders_[i]);
  // A report delivered meanwhile (a collider rebuilt) may have added or
  // removed bodies: sort them again.
  if (sortBodies && version != bodiesVersion_) {
    dynamic_.clear(), movingTriggers_.clear();
    for (Rigidbody2D* rb : bodies_) SortBody(*rb);
  }
}

// Puts a body on the list that suits its mode: dynamic enabled bodies act as movers and are
// written back, and kinematic trigger bodies with a velocity are advanced by hand. Others go on
// neither list.
void Physics2DWorld::SortBody(Rigidbody2D& rb) {
  b2Body* b = rb.body_;
  if (!b) return;
  if (rb.triggerMode_) {
    // Never dynamic. Its Box2D body is read only when its velocity may have
    // been set since it was last seen at rest: a swimming fish is not.
    if (!rb.velocityMaybeSet_) return;
    if (b->GetLinearVelocity() == b2Vec2_zero && b->GetAngularVelocity() == 0) {
      // Seen at rest, so later steps return above without touching the Box2D body until the flag
      // is set again.
      rb.velocityMaybeSet_ = false;
      return;
    }
    if (b->GetType() == b2_kinematicBody) movingTriggers_.push_back(&rb);
    return;
  }
  if (b->GetType() == b2_dynamicBody && b->IsEnabled()) dynamic_.push_back(&rb);
}

// Copies the results of the step into the transforms of awake dynamic bodies, the opposite
// direction to SyncBody.
void Physics2DWorld::WriteBack() {
  for (Rigidbody2D* rb : dynamic_) {
    b2Body* body = rb->body_;
    if (!body->IsAwake()) continue;
    Vec2 p = ToVec(body->GetPosition());
    float angle = body->GetAngle();
    Transform& t = rb->transform();
    if (p != rb->syncedPosition_) {
      Vec3 old = t.position();
      // Box2D knows nothing of depth, so the object's z is carried over unchanged.
      t.SetPosition(Vec3(p.x, p.y, old.z));
      // Read back instead of reusing p: passing through the parents' transforms can round the
      // value, and SyncBody would then take the difference for a move made by a script.
      Vec3 now = t.position();
      rb->syncedPosition_ = Vec2(now.x, now.y);
    }
    if (angle != rb->SyncedAngle()) {
      // The engine takes degrees, so half a turn from Box2D (about 3.14159) is written as 180. The
      // turn is then read back for the same reason as the position.
      t.SetEulerZ(angle * math::kRad2Deg);
      rb->syncedTurn_ = ZTurnOf(t.rotation());
      rb->syncedAngle_ = AngleOf(rb->syncedTurn_);
    }
  }
}

// Advances the simulation by dt seconds. The order matters: SyncAll fills the lists the later
// calls use, and reports go out last, when poses are written back and handlers may change bodies
// freely.
void Physics2DWorld::Step(float dt) {
  if (!b2_ || !isActiveAndEnabled()) return;
  SyncAll(true);
  // Before Box2D's step, as its own sensor contacts are updated at its start.
  UpdateTriggers();
  // While this is set, the end of a Mutation does not deliver reports, so handlers cannot run
  // inside Box2D's step.
  stepping_ = true;
  b2_->Step(dt, velocityIterations, positionIterations);
  stepping_ = false;
  MoveTriggerBodies(dt);
  WriteBack();
  DeliverReports();
}

// ---- trigger bodies -----------------------------------------------------

bool Physics2DWorld::IsTriggerBody(const Rigidbody2D& rb) {
  // A body without colliders passes too, as the loop finds nothing solid. A dynamic body never
  // does, even with triggers alone.
  if (!rb.body_ || rb.body_->GetType() == b2_dynamicBody) return false;
  for (const Collider2D* c : rb.colliders_)
    if (!c->isTrigger()) return false;
  return true;
}

// Moves a body between the two ways of being simulated after its type or colliders changed.
// Calling it when the mode already fits makes no proxies twice, as triggerMode_ records the
// current state.
void Physics2DWorld::ApplyBodyMode(Rigidbody2D& rb) {
  b2Body* body = rb.body_;
  if (!b2_ || !body) return;
  if (rb.sceneIndex_ >= 0 && IsTriggerBody(rb)) {
    if (body->IsEnabled()) {
      Mutation mutation(*this);
      body->SetEnabled(false);  // out of the broad phase (its Box2D contacts end)
    }
    if (!rb.triggerMode_) {
      Rehome(rb, *parked_);  // before the proxies, which point at its fixtures
      rb.triggerMode_ = true;
      rb.velocityMaybeSet_ = true;
      for (Collider2D* c : rb.colliders_) AddTriggerProxies(*c);
    }
    return;
  }
  if (rb.triggerMode_) {
    Mutation mutation(*this);
    // Overlaps are ended while the proxies and triggerMode_ are still in place, because
    // EndTriggerOverlaps uses both to find them.
    EndTriggerOverlaps(rb);
    for (Collider2D* c : rb.colliders_) RemoveTriggerProxies(*c);
    rb.triggerMode_ = false;
  }
  if (rb.sceneIndex_ >= 0 && !rb.body_->IsEnabled()) {
    // The body arrives switched off, gets its pose and is then enabled, so its broad-phase entries
    // are created at the right place and not at an outdated one.
    Rehome(rb, *b2_);
    rb.ApplyPose();  // into Box2D's broad phase at the transform's place
    rb.body_->SetEnabled(true);
  } else {
    rb.ApplyPose();
  }
}

// Box2D cannot move a body from one world to another, so a copy is made in the target world and
// the old body destroyed. Pointers to the old body or its fixtures are invalid afterwards; those
// in the colliders and in rb are replaced here. Nothing happens when the body already lives there.
void Physics2DWorld::Rehome(Rigidbody2D& rb, b2World& to) {
  b2Body* old = rb.body_;
  if (!old || old->GetWorld() == &to) return;
  // The pose may be stale for a trigger body, so it is written before being copied.
  rb.ApplyPose();
  b2BodyDef def;
  def.type = old->GetType();
  def.position = old->GetPosition();
  def.angle = old->GetAngle();
  def.linearVelocity = old->GetLinearVelocity();
  def.angularVelocity = old->GetAngularVelocity();
  def.linearDamping = old->GetLinearDamping();
  def.angularDamping = old->GetAngularDamping();
  def.allowSleep = old->IsSleepingAllowed();
  def.awake = old->IsAwake();
  def.fixedRotation = old->IsFixedRotation();
  def.bullet = old->IsBullet();
  // Created switched off so that adding fixtures makes no broad-phase entries; ApplyBodyMode
  // enables it when it should take part.
  def.enabled = false;
  def.userData = old->GetUserData();
  def.gravityScale = old->GetGravityScale();
  b2Body* body = to.CreateBody(&def);
  // Made again in the order they were made (Box2D lists the newest first),
  // so the new body lists them as the old one did.
  std::vector<b2Fixture*> fixtures;
  for (b2Fixture* f = old->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
  // Pairs of old and new fixture, used below to repoint the colliders' lists.
  std::vector<std::pair<b2Fixture*, b2Fixture*>> renamed;
  for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
    b2Fixture& f = **it;
    b2FixtureDef fd;
    // CreateFixture clones the shape, so lending the old fixture's shape is enough although that
    // fixture is destroyed below.
    fd.shape = f.GetShape();
    fd.userData = f.GetUserData();
    fd.friction = f.GetFriction();
    fd.restitution = f.GetRestitution();
    fd.restitutionThreshold = f.GetRestitutionThreshold();
    fd.density = f.GetDensity();
    fd.isSensor = f.IsSensor();
    fd.filter = f.GetFilterData();
    renamed.emplace_back(&f, body->CreateFixture(&fd));
  }
  // Entries are replaced in place, which keeps their order: trigger proxies are matched to
  // fixtures by index.
  for (Collider2D* c : rb.colliders_)
    for (b2Fixture*& f : c->fixtures_)
      for (const auto& [from, into] : renamed)
        if (f == from) {
          f = into;
          break;
        }
  {
    Mutation mutation(*this);
    EndTriggerOverlaps(rb);             // as a mover: those lists name the old fixtures
    old->GetWorld()->DestroyBody(old);  // a switched-on body's contacts end
  }
  rb.body_ = body;
}

// The counterpart of ApplyBodyMode for a collider with its own static body. That body stays in the
// stepped world and is merely switched off while the collider is a trigger.
void Physics2DWorld::ApplyLoneMode(Collider2D& c) {
  b2Body* body = c.ownBody_;
  if (!b2_ || !body) return;
  if (c.sceneIndex_ >= 0 && c.isTrigger_) {
    if (body->IsEnabled()) {
      Mutation mutation(*this);
      body->SetEnabled(false);
    }
    if (!c.loneTrigger_) {
      c.loneTrigger_ = true;
      AddTriggerProxies(c);
    }
    return;
  }
  if (c.loneTrigger_) {
    Mutation mutation(*this);
    // Ends overlaps first, since they are looked up through the proxies removed on the next line.
    EndTriggerOverlaps(c);
    RemoveTriggerProxies(c);
    c.loneTrigger_ = false;
  }
  if (c.sceneIndex_ >= 0 && !body->IsEnabled()) body->SetEnabled(true);
}

// Gives each fixture of a collider an entry in the trigger tree. Slots that already hold a proxy
// are kept, so calling it again after fixtures were added fills just the new ones.
void Physics2DWorld::AddTriggerProxies(Collider2D& c) {
  c.proxies_.resize(c.fixtures_.size(), -1);
  Rigidbody2D* rb = c.attachedRigidbody();
  if (rb) rb->triggerProxiesStale_ = true;
  bool moving = rb && rb->body_ && rb->body_->GetType() == b2_kinematicBody;
  // The tree copies its starting pose from the Box2D body, which may lag behind the transform in
  // trigger mode.
  if (rb) rb->ApplyPose();
  b2Body* body = rb ? rb->body_ : c.ownBody_;
  if (!body) return;
  for (size_t i = 0; i < c.fixtures_.size(); ++i)
    if (c.proxies_[i] < 0) c.proxies_[i] = triggers_.Add(c, i, moving, body->GetTransform());
}

void Physics2DWorld::MoveTriggerProxies(Rigidbody2D& rb, const b2Transform& xf, bool reshaped) {
  // One flat list per body, so a fish that moves does not visit its colliders.
  if (rb.triggerProxiesStale_) {
    rb.triggerProxyCount_ = 0;
    rb.moreTriggerProxies_.clear();
    for (const Collider2D* c : rb.colliders_)
      for (int proxy : c->proxies_) {
        if (proxy < 0) continue;
        if (rb.triggerProxyCount_ < rb.triggerProxies_.size())
          rb.triggerProxies_[rb.triggerProxyCount_++] = proxy;
        else
          rb.moreTriggerProxies_.push_back(proxy);
      }
    rb.triggerProxiesStale_ = false;
  }
  for (size_t i = 0; i < rb.triggerProxyCount_; ++i)
    triggers_.Move(rb.triggerProxies_[i], xf, reshaped);
  for (int proxy : rb.moreTriggerProxies_) triggers_.Move(proxy, xf, reshaped);
}

void Physics2DWorld::MoveTriggerProxies(const Collider2D& c, bool reshaped) {
  for (int proxy : c.proxies_)
    if (proxy >= 0) triggers_.Move(proxy, c.ownBody_->GetTransform(), reshaped);
}

// Marking the body's flat list stale matters as much as the removal: otherwise the next move would
// use ids that no longer belong to this collider.
void Physics2DWorld::RemoveTriggerProxies(Collider2D& c) {
  if (Rigidbody2D* rb = c.attachedRigidbody()) rb->triggerProxiesStale_ = true;
  for (int proxy : c.proxies_)
    if (proxy >= 0) triggers_.Remove(proxy);
  c.proxies_.clear();
}

// Ends overlaps in both roles a collider can have, as the mover inside someone's trigger and as
// the trigger others are inside. The changes become exit events in the queue; they are delivered
// later.
void Physics2DWorld::EndTriggerOverlaps(Collider2D& c) {
  triggerChanges_.clear();
  triggers_.EndMoverOverlaps(c, triggerChanges_);
  for (int proxy : c.proxies_)
    if (proxy >= 0) triggers_.EndTriggerOverlaps(proxy, triggerChanges_);
  QueueTriggerChanges();
}

// Does the same for a whole body, with one search of the movers' lists for the body instead of one
// per proxy.
void Physics2DWorld::EndTriggerOverlaps(Rigidbody2D& rb) {
  triggerChanges_.clear();
  for (Collider2D* c : rb.colliders_) triggers_.EndMoverOverlaps(*c, triggerChanges_);
  if (rb.triggerMode_ && rb.body_) {
    // Its trigger fixtures are its colliders' proxies: only when a mover
    // overlaps one are the movers' lists searched for the body.
    bool overlapped = false;
    for (const Collider2D* c : rb.colliders_)
      for (int proxy : c->proxies_)
        overlapped = overlapped || (proxy >= 0 && triggers_.Overlapped(proxy));
    if (overlapped) triggers_.EndTriggerOverlaps(*rb.body_, triggerChanges_);
  }
  QueueTriggerChanges();
}

// Advances kinematic trigger bodies, which Box2D skips because they are switched off. With a
// velocity of (3, 0) and dt of 0.02 the body moves by 0.06 in x.
void Physics2DWorld::MoveTriggerBodies(float dt) {
  // What Box2D's step does to a kinematic body (its transform does not follow).
  for (Rigidbody2D* rb : movingTriggers_) {
    b2Body* b = rb->body_;
    // SyncBody leaves a trigger's Box2D pose unwritten, so it is brought up to date before the
    // motion is added to it.
    rb->ApplyPose();
    b2Vec2 v = b->GetLinearVelocity();
    float w = b->GetAngularVelocity();
    b->SetTransform(b->GetPosition() + dt * v, b->GetAngle() + dt * w);
    MoveTriggerProxies(*rb, b->GetTransform(), false);
  }
}

// Tests the colliders of dynamic bodies against the trigger tree. It relies on SyncAll(true)
// having filled dynamic_ in the same step.
void Physics2DWorld::UpdateTriggers() {
  movers_.clear();
  for (Rigidbody2D* rb : dynamic_)
    for (Collider2D* c : rb->colliders_) movers_.push_back(c);
  triggerChanges_.clear();
  triggers_.Update(movers_, triggerChanges_);
  QueueTriggerChanges();
}

// Turns the tree's begin and end changes into events, with the mover as side a and the trigger as
// side b, then empties the shared buffer for the next caller.
void Physics2DWorld::QueueTriggerChanges() {
  for (const TriggerTree::Change& change : triggerChanges_) {
    Collider2D* a = ColliderOf(change.mover);
    Collider2D* b = ColliderOf(change.trigger);
    if (!a || !b) continue;
    Event e;
    e.begin = change.begin;
    e.trigger = true;
    e.a = a;
    e.b = b;
    // Stamps let Deliver drop the report if either collider is activated again before it is handed
    // out.
    e.generationA = a->generation();
    e.generationB = b->generation();
    events_.push_back(std::move(e));
  }
  triggerChanges_.clear();
}

// ---- contact reports ----------------------------------------------------

void Physics2DWorld::QueueBegin(b2Fixture* fa, b2Fixture* fb, const void* contactPtr) {
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b) return;
  const auto* contact = static_cast<const b2Contact*>(contactPtr);
  Event e;
  e.begin = true;
  e.trigger = fa->IsSensor() || fb->IsSensor();
  e.a = a;
  e.b = b;
  e.generationA = a->generation();
  e.generationB = b->generation();
  // Sensors produce no contact points, so geometry is collected for solid contacts only.
  if (!e.trigger) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    e.normal = ToVec(wm.normal);
    e.count = std::min(contact->GetManifold()->pointCount, 2);
    for (int i = 0; i < e.count; ++i) e.points[i] = ToVec(wm.points[i]);
    // Without a contact point, the velocities are compared at the centre of mass of A's body.
    b2Vec2 p = e.count > 0 ? wm.points[0] : fa->GetBody()->GetWorldCenter();
    // Velocity of B as seen from A: with A moving at (1, 0) and B at rest it is (-1, 0). Deliver
    // flips the sign for B's side.
    e.relativeVelocity = ToVec(fb->GetBody()->GetLinearVelocityFromWorldPoint(p) -
                               fa->GetBody()->GetLinearVelocityFromWorldPoint(p));
  }
  events_.push_back(std::move(e));
}

void Physics2DWorld::QueueEnd(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b) return;
  Event e;
  e.begin = false;
  e.trigger = fa->IsSensor() || fb->IsSensor();
  e.a = a;
  e.b = b;
  e.generationA = a->generation();
  e.generationB = b->generation();
  events_.push_back(std::move(e));
}

// Guards may nest; the count lets the outermost one deliver, when the last change is complete.
Physics2DWorld::Mutation::~Mutation() {
  // Ends caused by switching a collider off (outside a step) are told as
  // soon as Box2D is done, while both colliders still exist: a destroyed
  // fish must not stay "overlapping" a bullet for ever.
  if (--world_.mutating_ == 0 && !world_.stepping_ && !world_.inDelivery_) world_.DeliverReports();
}

void Physics2DWorld::DeliverReports() {
  if (inDelivery_) return;  // the running loop picks new reports up
  inDelivery_ = true;
  // Handlers may cause further reports (a bullet returned to its pool ends
  // its contacts): they are delivered in the same loop, in order.
  while (!events_.empty()) {
    // Handlers append to events_ while the batch in delivering_ is walked, so the walk is not
    // disturbed. Swapping also reuses the memory of both vectors.
    delivering_.swap(events_);
    for (size_t i = 0; i < delivering_.size(); ++i) Deliver(delivering_[i]);
    delivering_.clear();
  }
  inDelivery_ = false;
}

// Called for a collider that is going away. Its events are blanked and not erased, because
// DeliverReports may be in the middle of the list by index and Deliver may hold a reference to an
// entry.
void Physics2DWorld::Forget(const Collider2D& collider) {
  for (auto* list : {&events_, &delivering_})
    for (Event& e : *list)
      if (e.a == &collider || e.b == &collider) e.a = e.b = nullptr;
}

// Brings the one collider up to date, by way of its whole body if it has one. Unregistered bodies
// and colliders are left alone.
void Physics2DWorld::SyncCollider(Collider2D& collider) {
  if (!b2_) return;
  if (Rigidbody2D* rb = collider.attachedRigidbody()) {
    if (rb->sceneIndex_ >= 0) SyncBody(*rb);
  } else if (collider.sceneIndex_ >= 0) {
    SyncLoneCollider(collider);
  }
}

// Tells both sides of one event, a first and then b. The second side hears nothing if a handler of
// the first destroyed either collider.
void Physics2DWorld::Deliver(const Event& e) {
  Collider2D* a = e.a;
  Collider2D* b = e.b;
  // Handlers may destroy either side: a collider destroyed for good clears
  // itself out of this event (Forget), one marked for destruction says so.
  auto gone = [&] { return e.a != a || e.b != b || a->destroyed() || b->destroyed(); };
  if (!a || !b || a->destroyed() || b->destroyed()) return;
  // An event stamped 3 is dropped once its collider has been switched on again and counts 4: it
  // tells of a contact from the earlier activation.
  if (a->generation() != e.generationA || b->generation() != e.generationB) return;
  if (e.trigger) {
    ForEachListener(*a, world(), [&](Behaviour& h) {
      if (e.begin)
        h.OnTriggerEnter2D(*b);
      else
        h.OnTriggerExit2D(*b);
    });
    if (gone()) return;
    ForEachListener(*b, world(), [&](Behaviour& h) {
      if (e.begin)
        h.OnTriggerEnter2D(*a);
      else
        h.OnTriggerExit2D(*a);
    });
    return;
  }
  // Builds the view of one side. Box2D's normal points from A to B, so for (1, 0) A receives (-1,
  // 0) and B receives (1, 0): each gets the direction from the other collider towards itself. The
  // velocity is likewise the other's minus its own.
  auto side = [&](Collider2D& self, Collider2D& other, float sign) {
    Collision2D c;
    c.collider = &other;
    c.otherCollider = &self;
    c.rigidbody = other.attachedRigidbody();
    c.otherRigidbody = self.attachedRigidbody();
    c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &other.gameObject();
    c.relativeVelocity = sign * e.relativeVelocity;
    c.contactCount = e.count;
    for (int i = 0; i < e.count; ++i)
      c.contacts[static_cast<size_t>(i)] = {e.points[i], -sign * e.normal};
    ForEachListener(self, world(), [&](Behaviour& h) {
      if (e.begin)
        h.OnCollisionEnter2D(c);
      else
        h.OnCollisionExit2D(c);
    });
  };
  side(*a, *b, 1.0f);
  if (gone()) return;
  side(*b, *a, -1.0f);
}

// A static member because the listener data is private to Collider2D, which befriends this class
// but not the helper functions of this file.
bool Physics2DWorld::ListenersStale(const Collider2D& c, std::uint64_t componentChanges) {
  return c.listenersStale_ || c.listenersStamp_ != componentChanges;
}

void Physics2DWorld::RefreshListeners(Collider2D& c, GameObject* const (&objects)[2],
                                      std::uint64_t componentChanges) {
  // Collects behaviours whose hooks include 2D contacts, the collider's object first, which is
  // also the order they are called in. A null second object is skipped.
  c.listeners_.clear();
  for (GameObject* o : objects) {
    if (!o) continue;
    for (const auto& component : o->components())
      if (auto* b = dynamic_cast<Behaviour*>(component.get());
          b && !b->destroyed() && (b->hooks() & Behaviour::kContacts2D))
        c.listeners_.push_back({b, ObjectRef<Behaviour>(b)});
  }
  c.listenersStamp_ = componentChanges;
  c.listenersStale_ = false;
}

// ---- queries ------------------------------------------------------------

Collider2D* Physics2DWorld::QueryFirst(const Vec2& lower, const Vec2& upper, std::uint32_t mask,
                                       const ShapeTest& accept, std::vector<Collider2D*>* all) {
  if (!b2_) return nullptr;
  Collider2D* found = nullptr;
  auto visit = [&](b2Fixture& f, const b2Shape& shape, const b2Transform& xf) {
    Collider2D* c = ColliderOf(&f);
    // True means carry on with the next fixture.
    if (!c || !InMask(*c, mask) || !accept(f, shape, xf)) return true;
    if (!all) {
      found = c;
      return false;
    }
    // A collider can own several fixtures but should be listed once.
    if (std::find(all->begin(), all->end(), c) == all->end()) all->push_back(c);
    if (!found) found = c;
    return true;
  };
  std::function<bool(b2Fixture&)> inBox2D = [&](b2Fixture& f) {
    return visit(f, *f.GetShape(), f.GetBody()->GetTransform());
  };
  QueryAdapter adapter(inBox2D);
  b2AABB box;
  box.lowerBound = ToB2(lower);
  box.upperBound = ToB2(upper);
  b2_->QueryAABB(&adapter, box);
  // Parked fixtures are unknown to the stepped world, so the trigger tree is searched as well,
  // unless a single match was wanted and is already found.
  if (!found || all) triggers_.Query(box, visit);
  return found;
}

Collider2D* Physics2DWorld::OverlapPoint(const Vec2& point, std::uint32_t layerMask) {
  if (autoSyncTransforms) SyncTransforms();
  b2Vec2 p = ToB2(point);
  // The tiny box only selects candidates; TestPoint decides with the exact point.
  return QueryFirst(
      point - Vec2(1e-4f), point + Vec2(1e-4f), layerMask,
      [&](b2Fixture&, const b2Shape& shape, const b2Transform& xf) {
        return shape.TestPoint(xf, p);
      },
      nullptr);
}

int Physics2DWorld::OverlapPointAll(const Vec2& point, std::vector<Collider2D*>& out,
                                    std::uint32_t layerMask) {
  if (autoSyncTransforms) SyncTransforms();
  // The caller's vector is replaced, not added to, and the return value is its new size.
  out.clear();
  b2Vec2 p = ToB2(point);
  QueryFirst(
      point - Vec2(1e-4f), point + Vec2(1e-4f), layerMask,
      [&](b2Fixture&, const b2Shape& shape, const b2Transform& xf) {
        return shape.TestPoint(xf, p);
      },
      &out);
  return static_cast<int>(out.size());
}

namespace {

// Distance between a circle and a shape at `xf` (0 when they overlap).
float CircleDistance(const b2Shape& shape, const b2Transform& xf, const b2Vec2& center,
                     float radius) {
  // The circle sits at its own origin and is placed by its transform. With useRadii the radii are
  // taken off the distance: a circle of radius 1 whose centre is 3 from that of a circle of radius
  // 0.5 gives 1.5.
  b2CircleShape circle;
  circle.m_radius = radius;
  circle.m_p.SetZero();
  b2DistanceInput in;
  in.proxyA.Set(&shape, 0);
  in.proxyB.Set(&circle, 0);
  in.transformA = xf;
  in.transformB.Set(center, 0);
  in.useRadii = true;
  b2SimplexCache cache;
  // An empty cache makes the solver start afresh instead of from an earlier result.
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out.distance;
}

}  // namespace

Collider2D* Physics2DWorld::OverlapCircle(const Vec2& center, float radius,
                                          std::uint32_t layerMask) {
  if (autoSyncTransforms) SyncTransforms();
  b2Vec2 c = ToB2(center);
  return QueryFirst(
      center - Vec2(radius), center + Vec2(radius), layerMask,
      [&](b2Fixture&, const b2Shape& shape, const b2Transform& xf) {
        // Touching counts as overlapping, as the distance is clamped at 0.
        return CircleDistance(shape, xf, c, radius) <= 0.0f;
      },
      nullptr);
}

int Physics2DWorld::OverlapCircleAll(const Vec2& center, float radius,
                                     std::vector<Collider2D*>& out, std::uint32_t layerMask) {
  if (autoSyncTransforms) SyncTransforms();
  out.clear();
  b2Vec2 c = ToB2(center);
  QueryFirst(
      center - Vec2(radius), center + Vec2(radius), layerMask,
      [&](b2Fixture&, const b2Shape& shape, const b2Transform& xf) {
        return CircleDistance(shape, xf, c, radius) <= 0.0f;
      },
      &out);
  return static_cast<int>(out.size());
}

// Finds the nearest collider along a ray, first in Box2D and then among trigger bodies. A zero
// direction gives an empty hit.
RaycastHit2D Physics2DWorld::Raycast(const Vec2& origin, const Vec2& direction, float distance,
                                     std::uint32_t layerMask) {
  RaycastHit2D hit;
  if (!b2_) return hit;
  if (autoSyncTransforms) SyncTransforms();
  Vec2 dir = math::Normalized(direction);
  if (dir == Vec2(0)) return hit;
  // Box2D's ray cast ignores a circle or polygon it starts inside, so that case is answered here:
  // distance 0, with a normal facing back along the ray.
  if (Collider2D* inside = OverlapPoint(origin, layerMask)) {
    hit.collider = inside;
    hit.rigidbody = BodyOf(inside);
    hit.point = hit.centroid = origin;
    hit.normal = -dir;
    return hit;
  }
  // Box2D needs a finite end point, so an unlimited ray becomes one of a million units.
  if (!std::isfinite(distance)) distance = 1e6f;
  struct Callback : b2RayCastCallback {
    std::uint32_t mask;
    RaycastHit2D* hit;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
      Collider2D* c = ColliderOf(f);
      // To Box2D, -1 means ignore this fixture and go on, while returning the fraction shortens
      // the ray to this hit. Later calls can thus only report nearer ones.
      if (!c || !InMask(*c, mask)) return -1.0f;
      hit->collider = c;
      hit->point = ToVec(point);
      hit->normal = ToVec(normal);
      hit->fraction = fraction;
      return fraction;
    }
  } cb;
  cb.mask = layerMask;
  cb.hit = &hit;
  b2_->RayCast(&cb, ToB2(origin), ToB2(origin + dir * distance));
  // Trigger bodies, nearer than what Box2D found.
  b2RayCastInput input;
  input.p1 = ToB2(origin);
  input.p2 = ToB2(origin + dir * distance);
  // With a distance of 10 and a Box2D hit at fraction 0.4, trigger bodies are tested along the
  // first 4 units alone, so whatever they report is no farther away.
  input.maxFraction = hit.collider ? hit.fraction : 1.0f;
  triggers_.RayCast(input, [&](b2Fixture& f, const b2Shape& shape, const b2Transform& xf,
                               const b2RayCastInput& in) {
    Collider2D* c = ColliderOf(&f);
    b2RayCastOutput out;
    // Returning the current limit leaves the ray as long as it was.
    if (!c || !InMask(*c, layerMask) || !shape.RayCast(&out, in, xf, 0)) return in.maxFraction;
    hit.collider = c;
    hit.point = ToVec(in.p1 + out.fraction * (in.p2 - in.p1));
    hit.normal = ToVec(out.normal);
    hit.fraction = out.fraction;
    return out.fraction;
  });
  if (hit.collider) {
    hit.rigidbody = BodyOf(hit.collider);
    hit.distance = hit.fraction * distance;
    hit.centroid = hit.point;
  }
  return hit;
}

// Sweeps a circle along a line and returns the first collider it meets. Candidates come from a box
// around the whole sweep; each is then cast against exactly and the smallest fraction kept.
RaycastHit2D Physics2DWorld::CircleCast(const Vec2& origin, float radius, const Vec2& direction,
                                        float distance, std::uint32_t layerMask) {
  RaycastHit2D best;
  if (!b2_) return best;
  if (autoSyncTransforms) SyncTransforms();
  Vec2 dir = math::Normalized(direction);
  if (!std::isfinite(distance)) distance = 1e6f;
  if (distance < 0) distance = 0;
  Vec2 end = origin + dir * distance;
  Vec2 lower = glm::min(origin, end) - Vec2(radius);
  Vec2 upper = glm::max(origin, end) + Vec2(radius);
  b2Vec2 o = ToB2(origin);
  // Larger than any fraction accepted below, which are at most 1, so the first hit is taken.
  float bestFraction = 2.0f;
  b2CircleShape circle;
  circle.m_radius = radius;
  circle.m_p.SetZero();
  QueryFirst(
      lower, upper, layerMask,
      [&](b2Fixture& f, const b2Shape& shape, const b2Transform& xf) {
        float fraction = -1;
        Vec2 point{0}, normal{0};
        // Overlap at the start is handled apart from the cast and reported as a hit at distance 0,
        // with the origin as its point.
        if (CircleDistance(shape, xf, o, radius) <= 0.0f) {
          fraction = 0;
          point = origin;
          normal = dir == Vec2(0) ? Vec2(0) : -dir;
        } else if (distance > 0) {
          // The candidate stands still as proxy A and the circle travels as proxy B, so lambda is
          // the share of the sweep covered at contact.
          b2ShapeCastInput in;
          in.proxyA.Set(&shape, 0);
          in.proxyB.Set(&circle, 0);
          in.transformA = xf;
          in.transformB.Set(o, 0);
          in.translationB = ToB2(end - origin);
          b2ShapeCastOutput out;
          if (b2ShapeCast(&out, &in) && out.lambda <= 1.0f) {
            fraction = out.lambda;
            point = ToVec(out.point);
            normal = ToVec(out.normal);
          }
        }
        // On a tie the hit found earlier stays.
        if (fraction >= 0 && fraction < bestFraction) {
          bestFraction = fraction;
          best.collider = ColliderOf(&f);
          best.fraction = fraction;
          best.point = point;
          best.normal = normal;
        }
        return false;  // keep visiting: the nearest wins
      },
      nullptr);
  if (best.collider) {
    best.rigidbody = BodyOf(best.collider);
    best.distance = best.fraction * distance;
    // Where the circle's centre is at the hit: from (0, 0) along (1, 0) with distance 10 and
    // fraction 0.3 it is (3, 0), while the contact point lies on the surface.
    best.centroid = origin + dir * best.distance;
  }
  return best;
}

const std::vector<ContactListener2D>& Physics2DWorld::Listeners(const Collider2D& collider) {
  return collider.listeners_;
}

// Counts both worlds, so parking a body does not change the total.
int Physics2DWorld::bodyCount() const {
  return b2_ ? b2_->GetBodyCount() + parked_->GetBodyCount() : 0;
}
// Box2D's part counts pairs whose boxes overlap, even if the shapes do not touch yet; the trigger
// tree adds its overlaps.
int Physics2DWorld::contactCount() const {
  return b2_ ? b2_->GetContactCount() + static_cast<int>(triggers_.overlapCount()) : 0;
}

}  // namespace gh
