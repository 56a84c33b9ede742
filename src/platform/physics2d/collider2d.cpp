/*
 * Turns colliders on game objects into Box2D fixtures and keeps the two in step. Attaching picks
 * the nearest enabled body up the hierarchy, or a static body of the collider's own, and then
 * SyncShapes has the subclass describe its shapes in body space and rewrites or rebuilds the
 * fixtures from them. Size, offset and point setters just mark the shapes dirty for the next sync,
 * while density, friction and bounciness go straight to the live fixtures. Detaching removes the
 * fixtures but keeps the collider's own body, disabled, for the next attach.
 */
#include "platform/physics2d/collider2d.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics2d/physics2d_math.h"
#include "platform/physics2d/physics2d_world.h"
#include "platform/physics2d/rigidbody2d.h"

namespace gh {

namespace {

// The transform's local placement flattened to the plane: the scaled x and y axes are rotated in
// 3D and their z dropped. A turn of 60 degrees about y therefore halves the width, since x becomes
// (0.5, 0).
Affine2 LocalAffine(const Transform& t) {
  const Quat& q = t.localRotation();
  const Vec3& s = t.localScale();
  Vec3 x = q * Vec3(s.x, 0, 0);
  Vec3 y = q * Vec3(0, s.y, 0);
  const Vec3& p = t.localPosition();
  return {Vec2(x.x, x.y), Vec2(y.x, y.y), Vec2(p.x, p.y)};
}

// The columns of b are directions, so they take only the linear part of a; its offset is a point
// and takes a's offset too.
Affine2 Compose(const Affine2& a, const Affine2& b) {  // a after b
  return {a.col0 * b.col0.x + a.col1 * b.col0.y, a.col0 * b.col1.x + a.col1 * b.col1.y,
          a.Apply(b.offset)};
}

// Smallest extent below which Box2D would weld a polygon's points together.
constexpr float kMinExtent = 2.0f * b2_linearSlop;
// Both the floor for radii and the limit Smallest tests against, so a circle clamped to it is
// recognised later from its radius alone.
constexpr float kMinRadius = 1e-4f;

// The smallest circles (what is left of a collapsed or meaningless shape)
// carry no mass: on a body whose shapes all lie away from its centre, their
// inertia about it cancels to nothing, which Box2D takes for an error.
float DensityFor(bool smallest, float density) {
  return smallest ? 0.0f : density;
}
bool Smallest(const ShapeSpec& s) {
  return s.kind == ShapeKind::Circle && s.radius <= kMinRadius;
}
// The same test for a fixture already made; it must agree with the one for specs, or SetDensity
// would give mass to a circle that SyncShapes made without any.
bool Smallest(const b2Fixture& f) {
  return f.GetType() == b2Shape::e_circle && f.GetShape()->m_radius <= kMinRadius;
}

// A point of a shape as Box2D may be given it: within kMaxShapeExtent of the
// body; `finite` turns false for one that is no number at all.
Vec2 Kept(const Vec2& p, bool& finite) {
  // The flag is only ever cleared here, so a caller sets it to true once and can pass it through a
  // whole run of points.
  if (!IsFinite(p)) {
    finite = false;
    return Vec2(0);
  }
  return glm::clamp(p, Vec2(-kMaxShapeExtent), Vec2(kMaxShapeExtent));
}

// Appends exactly one spec, either the polygon in body space or a circle in its place, so a box or
// polygon collider does not end up without a fixture.
void EmitPolygon(const Vec2* points, int n, const Affine2& toBody, std::vector<ShapeSpec>& out) {
  ShapeSpec s;
  s.kind = ShapeKind::Polygon;
  // Points past Box2D's limit are dropped.
  s.count = std::min(n, b2_maxPolygonVertices);
  Vec2 lo(1e30f), hi(-1e30f);
  bool finite = true;
  for (int i = 0; i < s.count; ++i) {
    s.points[i] = Kept(toBody.Apply(points[i]), finite);
    lo = glm::min(lo, s.points[i]);
    hi = glm::max(hi, s.points[i]);
  }
  // A polygon that is thin along either body axis counts as collapsed, even when the other side is
  // long.
  if (!finite || s.count < 3 || hi.x - lo.x < kMinExtent || hi.y - lo.y < kMinExtent) {
    // Collapsed (a zero scale, say) or not a shape at all (a size that is
    // no number): a tiny circle keeps the collider in the world without
    // Box2D replacing it by its default box.
    bool centred = true;
    ShapeSpec c;
    c.kind = ShapeKind::Circle;
    c.count = 1;
    // The middle of the points' bounds, or the collider's origin when there are no usable points.
    // That origin may itself not be finite, in which case Kept gives the body's origin.
    c.points[0] = finite && s.count > 0 ? (lo + hi) * 0.5f : Kept(toBody.offset, centred);
    // Half the longer side: a 2 by 1 box with x scale 0 leaves a 0 by 1 strip and becomes a circle
    // of radius 0.5. With no points the extents are negative and the floor applies.
    c.radius =
        finite ? std::max(0.5f * std::max(hi.x - lo.x, hi.y - lo.y), kMinRadius) : kMinRadius;
    out.push_back(c);
    return;
  }
  out.push_back(s);
}

// Fills the one shape that matches the spec and points `shape` at it. The storage is the caller's
// and is reused for each spec, so the result holds until the next call; CreateFixture clones what
// it is given.
void FillShape(const ShapeSpec& spec, b2CircleShape& circle, b2PolygonShape& polygon,
               b2EdgeShape& edge, b2Shape*& shape) {
  switch (spec.kind) {
    case ShapeKind::Circle:
      circle.m_p = ToB2(spec.points[0]);
      circle.m_radius = spec.radius;
      shape = &circle;
      break;
    case ShapeKind::Polygon: {
      b2Vec2 v[b2_maxPolygonVertices];
      for (int i = 0; i < spec.count; ++i) v[i] = ToB2(spec.points[i]);
      // Box2D builds the convex hull of the points, so the winding does not matter (a mirrored
      // scale reverses it) and a concave outline is filled in.
      polygon.Set(v, spec.count);
      shape = &polygon;
      break;
    }
    case ShapeKind::Edge:
      edge.SetTwoSided(ToB2(spec.points[0]), ToB2(spec.points[1]));
      shape = &edge;
      break;
  }
}

// Lets SyncShapes compare a spec with a live fixture. Circle leaves the switch for the final
// return, which gives the function a result on every path.
b2Shape::Type B2Kind(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::Polygon:
      return b2Shape::e_polygon;
    case ShapeKind::Edge:
      return b2Shape::e_edge;
    case ShapeKind::Circle:
      break;
  }
  return b2Shape::e_circle;
}

}  // namespace

Collider2D::Collider2D() = default;
Collider2D::~Collider2D() = default;

Rigidbody2D* Collider2D::attachedRigidbody() const {
  return attached_;
}

void Collider2D::OnEnable() {
  Attach();
}
void Collider2D::OnDisable() {
  Detach();
}

// Detach runs first, while the body still exists, to destroy the fixtures and take the collider
// off the lists. If the world is gone it also clears ownBody_, so nothing is destroyed twice.
void Collider2D::OnDestroy() {
  Detach();
  if (ownBody_ && WorldAlive(scene_)) {
    Physics2DWorld::Mutation mutation(*scene_.Get());
    scene_->b2()->DestroyBody(ownBody_);
  }
  ownBody_ = nullptr;
  if (WorldAlive(scene_)) scene_->Forget(*this);
}

void Collider2D::Attach() {
  // Live fixtures mean the collider is already attached.
  if (!fixtures_.empty()) return;
  proxies_.clear();  // none live without fixtures
  moverSlots_.clear();
  Physics2DWorld& scene = Physics2DWorld::Of(world());
  if (scene_.Get() != &scene) ownBody_ = nullptr;  // a body of an earlier world is gone with it
  scene_ = &scene;
  Rigidbody2D* rb = nullptr;
  // The search starts at the collider's own object and goes up; a disabled body is passed over in
  // favour of an enabled one higher up.
  for (Transform* t = &transform(); t && !rb; t = t->parent())
    for (Rigidbody2D* candidate : t->gameObject().GetComponents<Rigidbody2D>())
      if (candidate->enabled()) {
        rb = candidate;
        break;
      }
  Vec3 scale;
  if (rb) {
    // The body has to exist before SyncShapes below, which gives up without one.
    rb->EnsureBody();
    rigidbody_ = rb;
    attached_ = rb;
    rb->colliders_.push_back(this);
    ++rb->colliderEdits_;
    // The body's scale, not the collider's: what lies between the two is added by ComputeToBody.
    scale = rb->transform().lossyScale();
  } else {
    rigidbody_.Reset();
    attached_ = nullptr;
    Vec3 p = transform().position();
    float angle = ZAngleRadians(transform().rotation());
    if (!ownBody_) {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position.Set(p.x, p.y);
      def.angle = angle;
      ownBody_ = scene.b2()->CreateBody(&def);
    } else {
      // Detach left this body disabled, and the object may have moved since, so it is enabled and
      // placed anew.
      ownBody_->SetEnabled(true);
      ownBody_->SetTransform(b2Vec2(p.x, p.y), angle);
    }
    scene.AddLoneCollider(*this);
    scale = transform().lossyScale();
  }
  ++generation_;
  listenersStale_ = true;
  // Forced, because an unforced sync returns at once when there are no fixtures.
  SyncShapes(Vec2(scale.x, scale.y), true);
  if (rb)
    scene.ApplyBodyMode(*rb);  // a solid collider takes a trigger body back into Box2D
  else
    scene.ApplyLoneMode(*this);
}

// Undoes Attach in one of two ways. When the world is gone its Box2D objects went with it, so the
// pointers are just forgotten; otherwise the overlaps are ended and the fixtures destroyed one by
// one.
void Collider2D::Detach() {
  if (!WorldAlive(scene_)) {
    fixtures_.clear();
    proxies_.clear();
    moverSlots_.clear();
    loneTrigger_ = false;
    ownBody_ = nullptr;
    if (Rigidbody2D* rb = rigidbody_.Get()) std::erase(rb->colliders_, this);
    rigidbody_.Reset();
    attached_ = nullptr;
    return;
  }
  Physics2DWorld* scene = scene_.Get();
  Physics2DWorld::Mutation mutation(*scene);
  // Done while the collider still has its fixtures and its body.
  scene->EndTriggerOverlaps(*this);
  scene->RemoveTriggerProxies(*this);
  b2Body* body = nullptr;
  Rigidbody2D* rb = rigidbody_.Get();
  if (rb) {
    body = rb->body_;
    auto& list = rb->colliders_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ++rb->colliderEdits_;
  } else {
    body = ownBody_;
    scene->RemoveLoneCollider(*this);
  }
  // Copied first: destroying a fixture ends its contacts, and those reports
  // run handlers that may ask this collider about itself.
  auto fixtures = std::move(fixtures_);
  // Cleared before any fixture is destroyed, so a handler that asks now sees a detached collider:
  // no rigidbody, bounds of zero size and no point inside.
  fixtures_.clear();
  rigidbody_.Reset();
  attached_ = nullptr;
  shapeDirty_ = true;
  if (body)
    for (b2Fixture* f : fixtures) body->DestroyFixture(f);
  // Kept for the next Attach; OnDestroy is what destroys it.
  if (ownBody_) ownBody_->SetEnabled(false);
  loneTrigger_ = false;
  if (rb) scene->ApplyBodyMode(*rb);  // without a solid collider it may be a trigger body now
}

// Maps the collider's local space to the body's. Parents are composed on the left up to, but not
// including, the body, and the body's scale comes last because a Box2D body has none of its own: a
// child at (1, 0) under a body scaled by 2 lands at (2, 0). A lone collider is its own body, so
// the loop does not run and the scale alone remains.
Affine2 Collider2D::ComputeToBody(const Vec2& bodyScale) const {
  Affine2 m;
  const Transform* bodyTransform = rigidbody_ ? &rigidbody_->transform() : &transform();
  for (const Transform* t = &transform(); t && t != bodyTransform; t = t->parent())
    m = Compose(LocalAffine(*t), m);
  m.col0 *= bodyScale;
  m.col1 *= bodyScale;
  m.offset *= bodyScale;
  return m;
}

void Collider2D::ApplyFilter() {
  Physics2DWorld* scene = scene_.Get();
  if (!scene) return;
  // Remembered so that CheckLayer and SyncShapes can tell when the filter is out of date.
  layer_ = gameObject().layer();
  b2Filter filter;
  filter.categoryBits = scene->CategoryOf(layer_);
  filter.maskBits = scene->MaskOf(layer_);
  for (b2Fixture* f : fixtures_) f->SetFilterData(filter);
  // Trigger proxies hold a filter of their own, apart from the fixtures; negative entries have no
  // proxy to update.
  for (int proxy : proxies_)
    if (proxy >= 0) scene->triggers_.SetFilter(proxy, filter);
}

void Collider2D::CheckLayer() {
  // Layers change rarely; the scene counts the changes, so most steps need
  // not look at the object.
  std::uint64_t changes = scene_->world().layerChanges();
  // The count covers the whole world, so a new value may come from another object; the layer
  // itself is compared below before the filter is written.
  if (changes == layerChanges_) return;
  layerChanges_ = changes;
  if (layer_ != gameObject().layer()) ApplyFilter();
}

// Compares the transforms between collider and body with those RecordPath noted at the last sync,
// trying the cheap answers before the full walk.
bool Collider2D::PathUnchanged() const {
  // On its body's object: no path. One level below: the body counts its
  // children's changes, so the collider's own transform need not be read.
  const Transform* bodyTransform = builtBody_;
  if (builtPathLength_ == 0 && &transform() == bodyTransform) return true;
  if (builtPathLength_ == 1 && bodyTransform && bodyTransform->childChanges() == builtChildChanges_)
    return true;
  // The collider now hangs on another body, so the recorded path says nothing about it.
  if (rigidbody_.Get() && &rigidbody_->transform() != bodyTransform) return false;
  size_t i = 0;
  for (const Transform* t = &transform(); t && t != bodyTransform; t = t->parent(), ++i) {
    if (i >= builtPathLength_) return false;
    // The first two links sit in the fixed array and the rest in the vector, so link 2 is
    // builtPathFar_[0]. RecordPath must split them the same way.
    const PathLink& link = i < 2 ? builtPath_[i] : builtPathFar_[i - 2];
    // The pointer catches a changed parent, the version a transform that was itself edited.
    if (link.transform != t || link.version != t->localVersion()) return false;
  }
  // A path that has become shorter is a change too: three links recorded and two walked gives
  // false.
  return i == builtPathLength_;
}

// Must walk the same chain as ComputeToBody, or a change that affects the shapes could go
// unnoticed.
void Collider2D::RecordPath() {
  builtPathLength_ = 0;
  builtPathFar_.clear();
  const Transform* bodyTransform = rigidbody_ ? &rigidbody_->transform() : &transform();
  builtBody_ = bodyTransform;
  builtChildChanges_ = bodyTransform->childChanges();
  for (const Transform* t = &transform(); t && t != bodyTransform; t = t->parent()) {
    PathLink link{t, t->localVersion()};
    if (builtPathLength_ < 2)
      builtPath_[builtPathLength_] = link;
    else
      builtPathFar_.push_back(link);
    ++builtPathLength_;
  }
}

// Brings the fixtures up to date and returns true if they were rewritten or rebuilt, false if they
// were left alone. Checks run from cheap to dear: recorded scale and path, then the resulting
// matrix, then the shapes.
bool Collider2D::SyncShapes(const Vec2& bodyScale, bool force) {
  if (!WorldAlive(scene_)) return false;
  if (!force && fixtures_.empty()) return false;  // not attached
  // The shapes depend on the body's scale and on the placement of the
  // collider below the body, not on where the body is.
  if (!force && !shapeDirty_ && bodyScale == builtScale_ && PathUnchanged()) {
    CheckLayer();
    return false;
  }
  Affine2 toBody = ComputeToBody(bodyScale);
  // Recorded even if the matrix turns out equal, so the next call can stop at the first check.
  builtScale_ = bodyScale;
  RecordPath();
  // Transforms can change without moving the flat shape, as when a child moves along z only.
  if (!force && !shapeDirty_ && toBody == toBody_) {
    CheckLayer();
    return false;
  }
  Physics2DWorld* scene = scene_.Get();
  b2Body* body = rigidbody_ ? rigidbody_->body_ : ownBody_;
  if (!body) return false;
  toBody_ = toBody;
  shapeDirty_ = false;
  std::vector<ShapeSpec>& specs = scene->scratch_;
  specs.clear();
  BuildShapes(toBody, specs);

  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  // Rewriting needs the same number of fixtures with the same types in the same order. A box whose
  // scale drops to zero turns from polygon to circle and is rebuilt.
  bool sameLayout = !fixtures_.empty() && specs.size() == fixtures_.size();
  for (size_t i = 0; sameLayout && i < specs.size(); ++i)
    sameLayout = fixtures_[i]->GetType() == B2Kind(specs[i].kind);
  if (sameLayout) {
    // Rewritten in place: contacts that touch go on touching.
    for (size_t i = 0; i < specs.size(); ++i) {
      b2Shape* shape = nullptr;
      FillShape(specs[i], circle, polygon, edge, shape);
      b2Shape* target = fixtures_[i]->GetShape();
      // Worked out again because a circle may have shrunk to the smallest size, or grown from it,
      // since the last sync.
      fixtures_[i]->SetDensity(DensityFor(Smallest(specs[i]), density_));
      // The casts hold because sameLayout has matched each fixture's type to its spec.
      switch (specs[i].kind) {
        case ShapeKind::Circle:
          *static_cast<b2CircleShape*>(target) = circle;
          break;
        case ShapeKind::Polygon:
          *static_cast<b2PolygonShape*>(target) = polygon;
          break;
        case ShapeKind::Edge:
          *static_cast<b2EdgeShape*>(target) = edge;
          break;
      }
    }
    // Box2D does not recompute mass when a shape or density is changed under it, and only dynamic
    // bodies have any.
    if (body->GetType() == b2_dynamicBody) body->ResetMassData();
    // This path returns without CheckLayer, so a changed layer is picked up here; the rebuild
    // below reads the layer itself.
    if (layer_ != gameObject().layer()) ApplyFilter();
    return true;
  }

  if (!fixtures_.empty()) {
    Physics2DWorld::Mutation mutation(*scene);
    scene->EndTriggerOverlaps(*this);
    scene->RemoveTriggerProxies(*this);
    // Moved out first for the same reason as in Detach: handlers run while the fixtures are
    // destroyed.
    auto old = std::move(fixtures_);
    fixtures_.clear();
    for (b2Fixture* f : old) body->DestroyFixture(f);
  }
  int layer = gameObject().layer();
  b2FixtureDef def;
  def.density = density_;
  def.friction = friction_;
  def.restitution = bounciness_;
  def.restitutionThreshold = scene->velocityThreshold();
  def.isSensor = isTrigger_;
  def.filter.categoryBits = scene->CategoryOf(layer);
  def.filter.maskBits = scene->MaskOf(layer);
  // Leads from a fixture back to its collider.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  layer_ = layer;
  for (const ShapeSpec& spec : specs) {
    b2Shape* shape = nullptr;
    FillShape(spec, circle, polygon, edge, shape);
    def.shape = shape;
    // Replaces the density set above, since each spec may or may not be a smallest circle.
    def.density = DensityFor(Smallest(spec), density_);
    fixtures_.push_back(body->CreateFixture(&def));
  }
  // A rebuild removed the proxies along with the old fixtures, so a collider in trigger mode needs
  // them again.
  if (Rigidbody2D* rb = rigidbody_.Get(); (rb && rb->triggerMode_) || loneTrigger_)
    scene->AddTriggerProxies(*this);
  return true;
}

// Rebuilds nothing: several setters in a row cost one rebuild at the next sync. The body's edit
// count goes up so that the change shows there as well.
void Collider2D::MarkShapeDirty() {
  shapeDirty_ = true;
  if (Rigidbody2D* rb = rigidbody_.Get()) ++rb->colliderEdits_;
}

void Collider2D::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  // The body changes kind first, so that contacts ending with the change
  // are told as what they were.
  if (WorldAlive(scene_)) {
    if (Rigidbody2D* rb = rigidbody_.Get())
      scene_->ApplyBodyMode(*rb);
    else if (!fixtures_.empty())
      scene_->ApplyLoneMode(*this);
  }
  // Until this loop the fixtures keep their old sensor flag, although isTrigger_ is already new.
  for (b2Fixture* f : fixtures_) f->SetSensor(trigger);
}

void Collider2D::SetOffset(const Vec2& offset) {
  offset_ = offset;
  MarkShapeDirty();
}

// Smallest circles stay at zero whatever the density. The body's mass is then recomputed, which
// Box2D leaves to the caller.
void Collider2D::SetDensity(float density) {
  density_ = density;
  for (b2Fixture* f : fixtures_) f->SetDensity(DensityFor(Smallest(*f), density));
  if (Rigidbody2D* rb = rigidbody_.Get(); rb && rb->body_ && WorldAlive(scene_))
    rb->body_->ResetMassData();
}

void Collider2D::SetFriction(float friction) {
  friction_ = friction;
  // Contacts that already exist keep the friction they were mixed with; the new value counts for
  // later ones. Restitution below behaves the same way.
  for (b2Fixture* f : fixtures_) f->SetFriction(friction);
}

void Collider2D::SetBounciness(float bounciness) {
  bounciness_ = bounciness;
  for (b2Fixture* f : fixtures_) f->SetRestitution(bounciness);
}

void Collider2D::ApplyBodyPose() const {
  if (Rigidbody2D* rb = rigidbody_.Get()) rb->ApplyPose();
}

// The union of the fixtures' boxes in world space, or a box of zero size at the transform's
// position when there are none.
Bounds2D Collider2D::bounds() const {
  Vec3 p = transform().position();
  Bounds2D out{Vec2(p.x, p.y), Vec2(p.x, p.y)};
  if (fixtures_.empty() || !WorldAlive(scene_)) return out;
  // The query is const for its callers, yet it may have to rewrite fixtures to answer for the
  // current transforms.
  if (scene_->autoSyncTransforms) scene_->SyncCollider(const_cast<Collider2D&>(*this));
  ApplyBodyPose();
  bool first = true;
  for (b2Fixture* f : fixtures_) {
    b2AABB box;
    // Child 0 is the only child of a circle, polygon or edge. The box includes the thin skin Box2D
    // puts around polygons and edges, so it is slightly larger than the drawn shape.
    f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
    Vec2 lo = ToVec(box.lowerBound), hi = ToVec(box.upperBound);
    out.min = first ? lo : glm::min(out.min, lo);
    out.max = first ? hi : glm::max(out.max, hi);
    first = false;
  }
  return out;
}

// True if any one fixture contains the point. An edge has no inside, so an edge collider answers
// false.
bool Collider2D::OverlapPoint(const Vec2& point) const {
  if (fixtures_.empty() || !WorldAlive(scene_)) return false;
  if (scene_->autoSyncTransforms) scene_->SyncCollider(const_cast<Collider2D&>(*this));
  ApplyBodyPose();
  b2Vec2 p = ToB2(point);
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint(p)) return true;
  return false;
}

// Tests the shapes where they are now instead of reading Box2D's contacts, so layers and trigger
// flags play no part in the answer.
bool Collider2D::IsTouching(const Collider2D& other) const {
  if (fixtures_.empty() || other.fixtures_.empty() || !WorldAlive(scene_)) return false;
  if (scene_->autoSyncTransforms) {
    scene_->SyncCollider(const_cast<Collider2D&>(*this));
    scene_->SyncCollider(const_cast<Collider2D&>(other));
  }
  ApplyBodyPose();
  other.ApplyBodyPose();
  for (b2Fixture* a : fixtures_)
    for (b2Fixture* b : other.fixtures_)
      if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, a->GetBody()->GetTransform(),
                        b->GetBody()->GetTransform()))
        return true;
  return false;
}

// ---- shapes -------------------------------------------------------------

void BoxCollider2D::SetSize(const Vec2& size) {
  size_ = size;
  MarkShapeDirty();
}

void BoxCollider2D::BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const {
  // A negative size gives the same box as its positive counterpart.
  Vec2 h = glm::abs(size_) * 0.5f;
  Vec2 o = offset();
  Vec2 corners[4] = {o + Vec2(-h.x, -h.y), o + Vec2(h.x, -h.y), o + Vec2(h.x, h.y),
                     o + Vec2(-h.x, h.y)};
  EmitPolygon(corners, 4, toBody, out);
}

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  MarkShapeDirty();
}

void CircleCollider2D::BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const {
  ShapeSpec s;
  s.kind = ShapeKind::Circle;
  s.count = 1;
  bool finite = true;
  s.points[0] = Kept(toBody.Apply(offset()), finite);
  // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 under scale (2, 3)
  // becomes 1.5.
  float scale = std::max(glm::length(toBody.col0), glm::length(toBody.col1));
  float radius = std::fabs(radius_) * scale;
  // Not a number: the smallest circle; else between it and the largest.
  s.radius = radius >= kMinRadius ? std::min(radius, kMaxShapeExtent) : kMinRadius;
  out.push_back(s);
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  MarkShapeDirty();
}

// The offset is added before the transform, so it is scaled and rotated along with the points.
void PolygonCollider2D::BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const {
  Vec2 local[b2_maxPolygonVertices];
  int n = std::min(static_cast<int>(points_.size()), b2_maxPolygonVertices);
  for (int i = 0; i < n; ++i) local[i] = points_[static_cast<size_t>(i)] + offset();
  EmitPolygon(local, n, toBody, out);
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  MarkShapeDirty();
}

void EdgeCollider2D::BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const {
  // An open chain: four points give three edges, and none or one gives no edge. Writing i + 1 on
  // the left avoids wrapping below zero when the list is empty.
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    ShapeSpec s;
    s.kind = ShapeKind::Edge;
    s.count = 2;
    bool finite = true;
    s.points[0] = Kept(toBody.Apply(points_[i] + offset()), finite);
    s.points[1] = Kept(toBody.Apply(points_[i + 1] + offset()), finite);
    // Only this segment is left out; the others still become edges.
    if (!finite) continue;
    // Clamping can also bring this about, when both ends lie beyond the same corner of the allowed
    // area.
    if (glm::length(s.points[1] - s.points[0]) < b2_linearSlop) continue;  // no normal to bounce on
    out.push_back(s);
  }
}

}  // namespace gh
