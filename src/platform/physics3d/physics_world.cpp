/*
 * Runs a Bullet world on behalf of the engine's bodies and colliders, and answers ray and sphere
 * casts against it. A step copies changed transforms into Bullet, advances it once, writes the
 * poses of moving bodies back, then turns contact manifolds into sorted collider pairs. Comparing
 * those pairs with the previous step's gives the enter, stay and exit reports that go to both
 * objects' behaviours. Handlers may remove colliders during delivery, so pairs and reports are
 * blanked in place rather than erased, and pointers are checked again between calls. Casts copy
 * changed transforms first too, so they need no step to see a move.
 */
#include "platform/physics3d/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics3d/bullet_convert.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/scene_singleton.h"

namespace gh {

using bullet::FromBt;
using bullet::ToBt;

namespace {

// Queries may not run to infinity; no scene is this large.
constexpr float kQueryLimit = 10000.0f;

// A sleeping dynamic body still counts as moving, because the test reads the object's kind and not
// its activity.
bool Moves(const btCollisionObject& o) {
  return !o.isStaticOrKinematicObject();
}
// Bullet finds contacts for such an object but applies no push, which is what lets triggers report
// without blocking.
bool IsTrigger(const btCollisionObject& o) {
  return !o.hasContactResponse();
}
// A rigid body, or a trigger that follows one (kinematic-flagged).
bool HasBody(const btCollisionObject& o) {
  return o.getUserIndex() == bullet::kBody ||
         (o.getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
}

// Which pairs the engine looks at: a moving body and anything, or a trigger
// and a body (kinematic bodies entering static triggers report too).
bool WantsPair(const btCollisionObject& a, const btCollisionObject& b) {
  // Without a moving body, a trigger and a body are both needed: a kinematic body in a static
  // trigger passes, while a kinematic body against a solid static collider does not.
  if (Moves(a) || Moves(b)) return true;
  return (IsTrigger(a) || IsTrigger(b)) && (HasBody(a) || HasBody(b));
}

// Installing a filter callback replaces Bullet's own group and mask test, so that test is repeated
// here, in both directions, before the engine's rule is asked. The casts below do not use this
// filter.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    return WantsPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                     *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

// The enum's numbers cannot be compared directly: Multiply is 1 and Minimum is 2, yet Multiply
// takes precedence over Minimum.
int CombinePriority(int mode) {
  switch (static_cast<PhysicMaterialCombine>(mode)) {
    case PhysicMaterialCombine::Average:
      return 0;
    case PhysicMaterialCombine::Minimum:
      return 1;
    case PhysicMaterialCombine::Multiply:
      return 2;
    case PhysicMaterialCombine::Maximum:
      return 3;
  }
  // Modes arrive as plain ints, so a value outside the enum is possible; it ranks lowest, like
  // Average.
  return 0;
}

// The mode with the higher priority applies to both values, so the order of the objects does not
// matter. Minimum with 0.5 against Multiply with 0.4 picks Multiply and gives 0.2.
btScalar Combine(int modeA, int modeB, btScalar a, btScalar b) {
  int mode = CombinePriority(modeA) >= CombinePriority(modeB) ? modeA : modeB;
  switch (static_cast<PhysicMaterialCombine>(mode)) {
    case PhysicMaterialCombine::Average:
      return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum:
      return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
      return a * b;
    case PhysicMaterialCombine::Maximum:
      return std::max(a, b);
  }
  return (a + b) * 0.5f;
}

// The cap bounds what Multiply or large coefficients can produce: 5 times 4 would be 20 and
// becomes 10. There is no lower bound.
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return std::min<btScalar>(Combine(bullet::FrictionCombine(*a), bullet::FrictionCombine(*b),
                                    a->getFriction(), b->getFriction()),
                            10.0f);
}

btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return Combine(bullet::BounceCombine(*a), bullet::BounceCombine(*b), a->getRestitution(),
                 b->getRestitution());
}

// The collider a Bullet object (and compound child index) stands for.
Collider* ColliderOf(const btCollisionObject& o, int childIndex) {
  // The user index tells which type the untyped user pointer holds, so it must be tested before
  // the cast. `childIndex` matters only for bodies, whose colliders are told apart by it.
  if (o.getUserIndex() == bullet::kStandaloneCollider)
    return static_cast<Collider*>(o.getUserPointer());
  if (o.getUserIndex() == bullet::kBody)
    return static_cast<Rigidbody*>(o.getUserPointer())->ColliderAt(childIndex);
  return nullptr;
}

// A body is filtered as a whole by the layer of its own object, whatever layers the objects of its
// colliders are on. -1 means the Bullet object carries neither tag.
int LayerOf(const btCollisionObject& o) {
  if (o.getUserIndex() == bullet::kStandaloneCollider)
    return static_cast<Collider*>(o.getUserPointer())->gameObject().layer();
  if (o.getUserIndex() == bullet::kBody)
    return static_cast<Rigidbody*>(o.getUserPointer())->gameObject().layer();
  return -1;
}

// The shift needs a layer from 0 to 31, and the negative result of LayerOf is rejected first. With
// kDefaultRaycastLayers, layer 2 tests bit 4, which is clear, so the object is refused.
bool Accepts(const btCollisionObject& o, std::uint32_t mask, bool hitTriggers) {
  int layer = LayerOf(o);
  if (layer < 0 || !(mask & (1u << layer))) return false;
  return hitTriggers || !IsTrigger(o);
}

// Calls `call` on every enabled behaviour of the collider's object, in
// component order, until a handler deactivates the object.
template <class F>
void ForEachListener(Collider& self, F&& call) {
  // The loop reads the component list afresh on each turn, by index, because a handler may add
  // components and so invalidate iterators. Such additions are visited in the same pass.
  GameObject& object = self.gameObject();
  bool active = object.activeInHierarchy();
  for (size_t i = 0; active && i < object.components().size(); ++i) {
    Component* c = object.components()[i].get();
    if (!c->enabled() || c->destroyed()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      call(*b);
      // Only a handler can change this during the loop, so it is read again just after a call.
      active = object.activeInHierarchy();
    }
  }
}

void SendCollision(Collider& self, void (Behaviour::*hook)(const Collision&),
                   const Collision& collision) {
  ForEachListener(self, [&](Behaviour& b) { (b.*hook)(collision); });
}

void SendTrigger(Collider& self, void (Behaviour::*hook)(Collider&), Collider& other) {
  ForEachListener(self, [&](Behaviour& b) { (b.*hook)(other); });
}

// A collider without a body counts as standing still.
Vec3 VelocityOf(const Collider& c) {
  Rigidbody* rb = c.attachedRigidbody();
  return rb ? rb->velocity() : Vec3(0);
}

}  // namespace

// Bullet keeps raw pointers to the parts passed to `world`, so they must be declared before it:
// members are built in order and destroyed in reverse, and the world has to go first.
struct PhysicsWorld::Impl {
  Impl() { world.getPairCache()->setOverlapFilterCallback(&filter); }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> standalone;

  // Touching collider pairs. `a` has the lower instance id; a pair whose
  // collider left the world has a == nullptr until it is dropped.
  struct Pair {
    // Copies of the instance ids, so that a pair whose pointers were blanked still sorts and
    // compares correctly.
    std::uint64_t keyA, keyB;
    Collider* a;
    Collider* b;
    bool trigger;
    std::uint32_t first = 0, count = 0;  // contacts of this step
    bool operator<(const Pair& o) const { return keyA != o.keyA ? keyA < o.keyA : keyB < o.keyB; }
    bool SameKey(const Pair& o) const { return keyA == o.keyA && keyB == o.keyB; }
  };
  struct Contact {
    std::uint32_t pair;
    Vec3 point;
    Vec3 normal;  // toward the pair's `a`
    float separation;
    float impulse;
  };
  enum class Phase { Enter, Stay, Exit };
  struct Report {
    Collider* a;
    Collider* b;
    Phase phase;
    bool trigger;
    // Says where the report came from. The index stays valid during delivery because
    // ForgetCollider blanks entries and never erases them.
    std::uint32_t pair;  // into `current` (Enter, Stay) or `previous` (Exit)
  };
  std::vector<Pair> previous, current;
  std::vector<Contact> contacts;
  std::vector<Report> reports;
  // Reusing one object keeps the capacity of its contact list, but each delivery overwrites it, so
  // a handler that wants the data later must copy it.
  Collision collision;                      // reused between reports
  std::vector<std::uint32_t> order, remap;  // scratch of CollectPairs
  std::vector<Pair> sorted;

  void CollectPairs(float contactOffset);
  void BuildReports();
  void Deliver(Report& report);
  void FillCollision(const Report& report, bool forA);
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  // Bullet's combine hooks are process-wide; these read everything they need
  // from the two objects, so every world may share them.
  gCalculateCombinedFrictionCallback = &CombineFriction;
  gCalculateCombinedRestitutionCallback = &CombineRestitution;
  impl_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
  // Bodies and colliders still here (a world torn down in an odd order) let go.
  auto bodies = impl_->bodies;
  // Walks a copy, because letting go may call back into RemoveBody or RemoveStandalone, which
  // would change the list under the loop.
  for (Rigidbody* b : bodies) b->RemoveFromWorld();
  auto standalone = impl_->standalone;
  for (Collider* c : standalone) c->DropStandalone();
}

PhysicsWorld& PhysicsWorld::Of(World& world) {
  return SceneSingletonOf<PhysicsWorld>(world, "PhysicsWorld");
}

void PhysicsWorld::Awake() {
  ClaimSceneSingleton(*this);
  world().AddSimulation(this);
}

// Leaves the simulation list before letting go of bodies and colliders. The destructor repeats the
// letting go for whatever is still listed by then.
void PhysicsWorld::OnDestroy() {
  world().RemoveSimulation(this);
  ReleaseSceneSingleton(*this);
  auto bodies = impl_->bodies;
  for (Rigidbody* b : bodies) b->RemoveFromWorld();
  auto standalone = impl_->standalone;
  for (Collider* c : standalone) c->DropStandalone();
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
  return impl_->world;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  gravity_ = gravity;
  impl_->world.setGravity(ToBt(gravity));
  // Must follow the call above: Bullet writes the new gravity into active bodies that accept world
  // gravity, and this pass gives each Rigidbody the last word, sleeping ones included.
  for (Rigidbody* b : impl_->bodies) b->ApplyGravity();
}

// Adding twice is harmless. This only lists the body for syncing and stepping; whether Bullet
// holds it is tracked by `added_`.
void PhysicsWorld::AddBody(Rigidbody& body) {
  if (std::find(impl_->bodies.begin(), impl_->bodies.end(), &body) == impl_->bodies.end())
    impl_->bodies.push_back(&body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  auto& v = impl_->bodies;
  v.erase(std::remove(v.begin(), v.end(), &body), v.end());
}

void PhysicsWorld::AddStandalone(Collider& collider) {
  // The explicit group and mask leave the choice of pairs to WantsPair. Bullet's default for
  // static objects refuses other static-group objects, which would lose kinematic bodies entering
  // static triggers.
  impl_->world.addCollisionObject(collider.standalone_.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
  // Unlike AddBody there is no check for duplicates, so a collider must be added once and its
  // `standalone_` object must already exist.
  impl_->standalone.push_back(&collider);
}

// Call this while `standalone_` is still alive: Bullet holds a raw pointer to it until the
// removal.
void PhysicsWorld::RemoveStandalone(Collider& collider) {
  impl_->world.removeCollisionObject(collider.standalone_.get());
  auto& v = impl_->standalone;
  v.erase(std::remove(v.begin(), v.end(), &collider), v.end());
}

// Both pointers are cleared even if only one collider leaves, so one null check covers the pair.
// No exit is reported for it afterwards. Nothing is erased, which keeps this usable from inside a
// handler while reports are being delivered.
void PhysicsWorld::ForgetCollider(const Collider& collider) {
  for (auto* list : {&impl_->previous, &impl_->current})
    for (auto& p : *list)
      if (p.a == &collider || p.b == &collider) p.a = p.b = nullptr;
  for (auto& r : impl_->reports)
    if (r.a == &collider || r.b == &collider) r.a = r.b = nullptr;
}

void PhysicsWorld::SyncTransforms() {
  btDiscreteDynamicsWorld& w = impl_->world;
  // Only transforms whose own or ancestors' local values changed are read.
  for (Rigidbody* rb : impl_->bodies) {
    // A body not yet added is skipped without being remembered, so its change is still pending
    // when it is added.
    if (!rb->added_ || !rb->watch_.Changed(rb->transform())) continue;
    btRigidBody& body = *rb->body_;
    body.setWorldTransform(bullet::ToBt(rb->transform().position(), rb->transform().rotation()));
    // A kinematic body gets its velocity from the move; a dynamic one moved by
    // code is teleported, keeping velocity and sleep state.
    if (!rb->isKinematic_) {
      // Bullet derives a kinematic body's velocity from the gap between its interpolation and
      // world transforms. For a dynamic body the gap is closed here, so the jump is not left
      // behind as motion.
      body.setInterpolationWorldTransform(body.getWorldTransform());
      w.updateSingleAabb(&body);
    }
    // Marks this pose as known, so the next sync skips the body unless its transform changes
    // again.
    rb->watch_.Remember(rb->transform());
  }
  for (Collider* c : impl_->standalone) {
    if (!c->watch_.Changed(c->transform())) continue;
    Vec3 p;
    Quat q;
    c->ShapePose(p, q);
    c->standalone_->setWorldTransform(bullet::ToBt(p, q));
    // Bullet's broadphase finds objects by their boxes, so a query made before the next step would
    // otherwise look for the collider in its old place.
    w.updateSingleAabb(c->standalone_.get());
    c->watch_.Remember(c->transform());
  }
}

void PhysicsWorld::Simulate(float dt) {
  // With automatic simulation off, only direct calls to Step advance the world.
  if (autoSimulation_) Step(dt);
}

void PhysicsWorld::Step(float dt) {
  // A zero or negative step changes nothing: no sync, no callbacks and no step count.
  if (dt <= 0) return;
  SyncTransforms();
  impl_->world.stepSimulation(dt, 0, dt);  // exactly one step of dt
  ++stepCount_;

  // Poses of moving bodies back to their transforms.
  for (Rigidbody* rb : impl_->bodies) {
    // A kinematic body is driven by its transform, so writing its pose back would reverse the
    // direction of control.
    if (!rb->added_ || rb->isKinematic_) continue;
    btRigidBody& body = *rb->body_;
    // A sleeping body has not moved, so its transform is left alone and not marked as changed.
    if (!body.isActive()) continue;
    // An infinite limit means none. Otherwise the spin is scaled and keeps its axis: at limit 7
    // and speed 14 the factor is 0.5. This runs after the step, so it shapes the next one.
    if (std::isfinite(rb->maxAngularVelocity_)) {
      btVector3 w = body.getAngularVelocity();
      btScalar len = w.length();
      if (len > rb->maxAngularVelocity_)
        body.setAngularVelocity(w * (rb->maxAngularVelocity_ / len));
    }
    const btTransform& t = body.getWorldTransform();
    Transform& tr = rb->transform();
    tr.SetPosition(FromBt(t.getOrigin()));
    tr.SetRotation(bullet::FromBt(t.getRotation()));
    // Without this, the next SyncTransforms would take the engine's own write for a move made by
    // code and teleport the body.
    rb->watch_.Remember(tr);
  }

  // Runs after the poses are written back, so handlers see transforms that match the contacts they
  // are told about.
  impl_->CollectPairs(contactOffset_);
  impl_->BuildReports();
  // Deliver holds a reference into this vector, so it must not be rebuilt while handlers run.
  for (size_t i = 0; i < impl_->reports.size(); ++i) impl_->Deliver(impl_->reports[i]);
  impl_->reports.clear();
  // This step's pairs are the next step's previous ones.
  impl_->previous.clear();
  // Dropping blanked pairs keeps the rest in key order, which the merge in BuildReports depends
  // on.
  for (const auto& p : impl_->current)
    if (p.a) impl_->previous.push_back(p);
}

void PhysicsWorld::Impl::CollectPairs(float contactOffset) {
  current.clear();
  contacts.clear();
  // Goes false once contacts of different pairs may be interleaved, which forces the sort further
  // down.
  bool grouped = true;  // contacts of each pair are contiguous
  int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    int n = manifold->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject& o0 = *manifold->getBody0();
    const btCollisionObject& o1 = *manifold->getBody1();
    size_t firstPair = current.size();
    for (int i = 0; i < n; ++i) {
      const btManifoldPoint& pt = manifold->getContactPoint(i);
      // Bullet also keeps points that are close but apart. With an offset of 0.01, a gap of 0.005
      // counts as touching and 0.02 does not; penetration is negative and passes.
      if (pt.getDistance() > contactOffset) continue;
      Collider* c0 = ColliderOf(o0, pt.m_index0);
      Collider* c1 = ColliderOf(o1, pt.m_index1);
      // Drops contacts of objects that stand for no collider, and of a collider with itself.
      if (!c0 || !c1 || c0 == c1) continue;
      // Bullet may list the two bodies in either order; sorting by id gives the pair the same key
      // in every step.
      bool swap = c1->InstanceId() < c0->InstanceId();
      Collider* a = swap ? c1 : c0;
      Collider* b = swap ? c0 : c1;
      // Searches only the pairs of this manifold, which keeps the scan short. The same pair from
      // an earlier manifold is added again here and merged after the sort.
      size_t index = firstPair;
      while (index < current.size() && (current[index].a != a || current[index].b != b)) ++index;
      if (index == current.size()) {
        current.push_back(
            {a->InstanceId(), b->InstanceId(), a, b, a->isTrigger() || b->isTrigger()});
        // A second pair in one manifold means its contacts may alternate between pairs.
        if (index != firstPair) grouped = false;
      }
      Vec3 normal = FromBt(pt.m_normalWorldOnB);  // from body 1 toward body 0
      Vec3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      // The normal must point toward `a`. If body 0 has id 9 and body 1 has id 4, `a` is body 1,
      // while Bullet's normal points toward body 0, so it is flipped.
      contacts.push_back({static_cast<std::uint32_t>(index), point, swap ? -normal : normal,
                          pt.getDistance(), pt.getAppliedImpulse()});
    }
  }
  // Sort pairs by key (the report order), merging pairs seen in several manifolds.
  remap.resize(current.size());
  order.resize(current.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices rather than pairs, so the old positions stay known for the remap. The order
  // among equal keys is irrelevant, as duplicates hold the same colliders.
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t x, std::uint32_t y) { return current[x] < current[y]; });
  sorted.clear();
  for (std::uint32_t i : order) {
    if (sorted.empty() || !sorted.back().SameKey(current[i]))
      sorted.push_back(current[i]);
    else
      grouped = false;
    // Old index to merged index. Keys (5,8), (2,3), (5,8) become (2,3), (5,8), and the remap is 1,
    // 0, 1.
    remap[i] = static_cast<std::uint32_t>(sorted.size() - 1);
  }
  for (auto& c : contacts) c.pair = remap[c.pair];
  current.swap(sorted);
  // Each pair's contacts must be adjacent for the ranges below. The stable sort keeps Bullet's
  // order within a pair and is skipped when the contacts are already in order.
  if (!grouped ||
      !std::is_sorted(contacts.begin(), contacts.end(),
                      [](const Contact& x, const Contact& y) { return x.pair < y.pair; }))
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const Contact& x, const Contact& y) { return x.pair < y.pair; });
  // Turns the sorted contacts into a range per pair: contacts of pairs 0, 0, 1 give pair 0 first 0
  // and count 2, and pair 1 first 2 and count 1.
  for (std::uint32_t i = 0; i < contacts.size(); ++i) {
    Pair& p = current[contacts[i].pair];
    if (p.count == 0) p.first = i;
    ++p.count;
  }
}

void PhysicsWorld::Impl::BuildReports() {
  reports.clear();
  // Both lists are sorted by key: one merge pass finds enters, stays and exits.
  size_t i = 0, j = 0;
  // With (1,2), (3,4) before and (1,2), (2,5) now, this yields stay (1,2), enter (2,5), exit
  // (3,4). The end checks come first so that neither list is read past its end.
  while (i < current.size() || j < previous.size()) {
    if (j == previous.size() || (i < current.size() && current[i] < previous[j])) {
      const Pair& p = current[i];
      reports.push_back({p.a, p.b, Phase::Enter, p.trigger, static_cast<std::uint32_t>(i)});
      ++i;
    } else if (i == current.size() || previous[j] < current[i]) {
      const Pair& p = previous[j];
      // A pair blanked since the last step has nobody left to tell.
      if (p.a) reports.push_back({p.a, p.b, Phase::Exit, p.trigger, static_cast<std::uint32_t>(j)});
      ++j;
    } else {
      const Pair& p = current[i];
      // A pair that turned from solid to trigger (or back) starts over.
      if (p.trigger == previous[j].trigger) {
        reports.push_back({p.a, p.b, Phase::Stay, p.trigger, static_cast<std::uint32_t>(i)});
      } else {
        // The exit goes out under the old kind and before the enter, so handlers see the solid
        // contact end before the trigger one begins, or the reverse.
        if (previous[j].a)
          reports.push_back({previous[j].a, previous[j].b, Phase::Exit, previous[j].trigger,
                             static_cast<std::uint32_t>(j)});
        reports.push_back({p.a, p.b, Phase::Enter, p.trigger, static_cast<std::uint32_t>(i)});
      }
      ++i, ++j;
    }
  }
}

void PhysicsWorld::Impl::FillCollision(const Report& report, bool forA) {
  Collider& self = forA ? *report.a : *report.b;
  Collider& other = forA ? *report.b : *report.a;
  collision.collider = &other;
  collision.rigidbody = other.attachedRigidbody();
  collision.gameObject = &other.gameObject();
  // Velocities are read at delivery, after the solver has run, so this is not the speed of
  // approach before the impact.
  collision.relativeVelocity = VelocityOf(self) - VelocityOf(other);
  collision.impulse = Vec3(0);
  collision.contacts.clear();
  // An exit's index points into `previous`, and `contacts` describes this step only, so contacts
  // stay empty and the impulse zero.
  if (report.phase == Phase::Exit) return;
  const Pair& p = current[report.pair];
  for (std::uint32_t k = p.first; k < p.first + p.count; ++k) {
    const Contact& c = contacts[k];
    Vec3 normal = forA ? c.normal : -c.normal;
    collision.contacts.push_back({c.point, normal, c.separation, &self, &other});
    // The normal points toward `self`, so the sum is the push on it. Impulses 2 and 3 along
    // (0,1,0) give (0,5,0) for one side and (0,-5,0) for the other.
    collision.impulse += normal * c.impulse;
  }
}

void PhysicsWorld::Impl::Deliver(Report& report) {
  if (!report.a || !report.b) return;
  if (report.trigger) {
    void (Behaviour::*hook)(Collider&) = report.phase == Phase::Enter  ? &Behaviour::OnTriggerEnter
                                         : report.phase == Phase::Stay ? &Behaviour::OnTriggerStay
                                                                       : &Behaviour::OnTriggerExit;
    Collider* b = report.b;
    SendTrigger(*report.a, hook, *b);
    // ForgetCollider may have blanked the report during the first call, which is why it is passed
    // by reference and read again here.
    if (report.a && report.b) SendTrigger(*report.b, hook, *report.a);
    return;
  }
  void (Behaviour::*hook)(const Collision&) =
      report.phase == Phase::Enter  ? &Behaviour::OnCollisionEnter
      : report.phase == Phase::Stay ? &Behaviour::OnCollisionStay
                                    : &Behaviour::OnCollisionExit;
  FillCollision(report, true);
  SendCollision(*report.a, hook, collision);
  if (!report.a || !report.b) return;  // a handler took one of them out of the world
  // Filled again rather than reused, since the other collider, the normals, the impulse and the
  // relative velocity all depend on the side.
  FillCollision(report, false);
  SendCollision(*report.b, hook, collision);
}

// An explicit Ignore or Collide overrides the world's setting; only UseGlobal consults it.
bool PhysicsWorld::WantsQueryTriggers(QueryTriggerInteraction triggers) const {
  return triggers == QueryTriggerInteraction::Collide ||
         (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(std::uint32_t mask, bool triggers) : mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accepts(*static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet prunes with this fraction, so lowering it at each hit leaves the closest one stored
    // when the test ends.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    // For a compound shape Bullet passes the child's index in this field; ColliderOf uses it to
    // choose the body's collider.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // A normal in the object's space needs only the rotation; applying the translation would spoil
    // a direction.
    normal = normalInWorldSpace
                 ? r.m_hitNormalLocal
                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  std::uint32_t mask;
  bool triggers;
  int child = -1;
  btVector3 normal{0, 0, 0};
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probe, std::uint32_t mask, bool triggers)
      : probe(probe), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accepts(*static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Merely touching, at distance 0, is not overlap, so a sphere resting against a surface can
    // still hit it.
    if (cp.getDistance() >= 0) return 0;
    // Bullet may pass the probe as either of the two objects.
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    // One object can yield several contact points but is listed once.
    if (std::find(overlapping.begin(), overlapping.end(), other) == overlapping.end())
      overlapping.push_back(other);
    return 0;
  }
  const btCollisionObject* probe;
  std::uint32_t mask;
  bool triggers;
  std::vector<const btCollisionObject*> overlapping;
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(std::uint32_t mask, bool triggers,
                const std::vector<const btCollisionObject*>& skip)
      : mask(mask), triggers(triggers), skip(skip) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!Accepts(*o, mask, triggers)) return false;
    // Skipping works on whole Bullet objects, so a sphere that starts in one collider of a body
    // passes all of that body's colliders. `skip` is a reference, and its list must outlive the
    // sweep.
    return std::find(skip.begin(), skip.end(), o) == skip.end();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  std::uint32_t mask;
  bool triggers;
  const std::vector<const btCollisionObject*>& skip;
  const btCollisionObject* object = nullptr;
  int child = -1;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, std::uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
  Vec3 dir = math::Normalized(direction);
  // Written as a negated comparison so that a NaN distance is refused too. `hit` is left untouched
  // whenever the answer is false.
  if (dir == Vec3(0) || !(maxDistance > 0)) return false;
  // Bullet needs a finite end point, so an infinite distance becomes kQueryLimit.
  float length = std::min(maxDistance, kQueryLimit);
  SyncTransforms();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  RayCallback cb(layerMask, WantsQueryTriggers(triggers));
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  // The fraction is of the whole ray: with length 10 and fraction 0.25 the hit lies 2.5 from the
  // origin.
  hit.point = origin + dir * (length * cb.m_closestHitFraction);
  hit.normal = math::Normalized(FromBt(cb.normal));
  hit.distance = length * cb.m_closestHitFraction;
  hit.colliderRef = ColliderOf(*cb.m_collisionObject, cb.child);
  return true;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                              RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                              QueryTriggerInteraction triggers) {
  Vec3 dir = math::Normalized(direction);
  if (dir == Vec3(0) || !(maxDistance > 0) || !(radius > 0)) return false;
  float length = std::min(maxDistance, kQueryLimit);
  SyncTransforms();
  bool hitTriggers = WantsQueryTriggers(triggers);
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));

  // Colliders the sphere starts in are not hits.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(from);
  OverlapCallback overlaps(&probe, layerMask, hitTriggers);
  // Must run before the sweep, which takes the resulting list as its exclusions. The probe is
  // never added to the world, so it cannot be hit itself.
  impl_->world.contactTest(&probe, overlaps);

  SweepCallback cb(layerMask, hitTriggers, overlaps.overlapping);
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
  if (!cb.object) return false;
  hit.point = FromBt(cb.point);
  hit.normal = math::Normalized(FromBt(cb.normal));
  // Measures the centre's travel, not the way to `hit.point`. A sphere of radius 1 facing a wall 5
  // away, cast over length 10, stops at fraction 0.4: distance 4, with the point on the wall at 5.
  hit.distance = length * cb.m_closestHitFraction;
  hit.colliderRef = ColliderOf(*cb.object, cb.child);
  return true;
}

}  // namespace gh
