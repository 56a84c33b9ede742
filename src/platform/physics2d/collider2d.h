#pragma once
// 2D colliders: box, circle, convex polygon and edge chain, solid or trigger.
//
// A collider belongs to the nearest rigid body on its object or above it; a
// collider without one gets a static body of its own. Its shapes are built in
// the body's frame from the collider's own transform relative to the body
// (offset, rotation and scale included). When that relation or a size
// changes, the shapes are rewritten in place rather than recreated, so
// contacts that already touch keep going instead of ending and starting
// again (a fish whose hit shapes turn with its heading must not be "entered"
// by the same bullet every frame).
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/math/math.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace gh {

class Rigidbody2D;
class Physics2DWorld;

// 2D affine map: p' = x * col0 + y * col1 + offset.
struct Affine2 {
  Vec2 col0{1, 0};
  Vec2 col1{0, 1};
  Vec2 offset{0};
  Vec2 Apply(const Vec2& p) const { return p.x * col0 + p.y * col1 + offset; }
  friend bool operator==(const Affine2&, const Affine2&) = default;
};

struct Bounds2D {
  Vec2 min{0};
  Vec2 max{0};
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 extents() const { return (max - min) * 0.5f; }
  Vec2 size() const { return max - min; }
};

enum class ShapeKind { Circle, Polygon, Edge };

// A behaviour that hears a collider's contacts. The plain pointer is good
// while no component came or went in the scene since the list was made
// (every destruction counts as such a change); after one, only the weak
// reference tells whether it still lives.
struct ContactListener2D {
  Behaviour* behaviour = nullptr;
  ObjectRef<Behaviour> ref;
};

// One Box2D shape in the body's frame, before it becomes a fixture.
struct ShapeSpec {
  ShapeKind kind = ShapeKind::Circle;
  int count = 0;  // polygon vertices (circle: 1 centre, edge: 2 ends)
  Vec2 points[8]{};
  float radius = 0;
};

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  const Vec2& offset() const { return offset_; }
  void SetOffset(const Vec2& offset);
  float density() const { return density_; }
  void SetDensity(float density);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  // The rigid body the collider moves with (null for one on a body of its own).
  Rigidbody2D* attachedRigidbody() const;
  // World-space bounds of its shapes (empty bounds at the transform when off).
  Bounds2D bounds() const;
  // Whether the world point lies inside one of its shapes (edges contain nothing).
  bool OverlapPoint(const Vec2& point) const;
  // Whether its shapes and the other collider's overlap now.
  bool IsTouching(const Collider2D& other) const;
  // Whether it takes part in the simulation now (enabled, active, shapes built).
  bool simulated() const { return !fixtures_.empty(); }
  const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }
  // Counts activations; contact reports made before the latest one are dropped.
  std::uint32_t generation() const { return generation_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // The shapes in the collider's own space, before `toBody` is applied.
  virtual void BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const = 0;
  // A size, offset or point list changed: shapes are rebuilt at the next sync.
  void MarkShapeDirty();

 private:
  friend class Physics2DWorld;
  friend class Rigidbody2D;
  friend class TriggerTree;
  void Attach();
  void Detach();
  // Rewrites the shapes when the relation to the body or the size changed;
  // true when it did (the body's proxies need refreshing).
  bool SyncShapes(const Vec2& bodyScale, bool force);
  // Whether the transforms from this collider up to its body kept their
  // local poses since the shapes were last built (no arithmetic needed).
  bool PathUnchanged() const;
  void RecordPath();
  // Applies the filter again when the object's layer changed.
  void CheckLayer();
  // Collider space to the body's frame; `bodyScale` is the body object's world scale.
  Affine2 ComputeToBody(const Vec2& bodyScale) const;
  void ApplyFilter();
  // Its fixtures' Box2D body at its pose (see Rigidbody2D::ApplyPose).
  void ApplyBodyPose() const;

  bool isTrigger_ = false;
  Vec2 offset_{0};
  float density_ = 1;
  float friction_ = 0.4f;
  float bounciness_ = 0;

  ObjectRef<Physics2DWorld> scene_;
  ObjectRef<Rigidbody2D> rigidbody_;
  // The same body as a plain pointer, read by every contact report: the body
  // clears it when it goes (~Rigidbody2D), as Detach does.
  Rigidbody2D* attached_ = nullptr;
  b2Body* ownBody_ = nullptr;  // static body of a collider without a rigid body
  int sceneIndex_ = -1;        // slot in the world's list of colliders of their own
  std::vector<b2Fixture*> fixtures_;
  std::vector<int> proxies_;     // a trigger body's proxies, one per fixture (-1: none)
  std::vector<int> moverSlots_;  // a dynamic body's overlap lists in the trigger tree (-1: none)
  bool loneTrigger_ = false;     // a trigger with a body of its own, out of the broad phase
  Affine2 toBody_;
  // What toBody_ was computed from: the body's world scale, and each
  // transform between the collider and its body with its local version.
  // The first links live here (a collider sits on its body's object or one
  // level below it), deeper ones in builtPathFar_.
  struct PathLink {
    const Transform* transform = nullptr;
    std::uint32_t version = 0;
  };
  Vec2 builtScale_{0};
  PathLink builtPath_[2];
  std::vector<PathLink> builtPathFar_;
  size_t builtPathLength_ = 0;
  const Transform* builtBody_ = nullptr;            // the body's transform they were built under
  std::uint32_t builtChildChanges_ = 0;             // its childChanges() then
  int layer_ = -1;                                  // layer the filter was made for
  std::uint64_t layerChanges_ = ~std::uint64_t{0};  // the scene's count when last checked
  // Behaviours that listen to this collider's contacts (on its object and
  // its body's object), kept until components come or go in the scene.
  std::vector<ContactListener2D> listeners_;
  std::uint64_t listenersStamp_ = 0;  // the scene's componentChanges() when made
  bool listenersStale_ = true;        // a new body: made again at the next report
  bool shapeDirty_ = true;
  std::uint32_t generation_ = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  const Vec2& size() const { return size_; }
  void SetSize(const Vec2& size);

 protected:
  void BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const override;

 private:
  float radius_ = 0.5f;
};

// A convex polygon of up to 8 points (a concave outline is replaced by its hull).
class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(std::vector<Vec2> points);

 protected:
  void BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A polyline of two-sided segments (walls that bodies bounce off from either side).
class EdgeCollider2D : public Collider2D {
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(std::vector<Vec2> points);

 protected:
  void BuildShapes(const Affine2& toBody, std::vector<ShapeSpec>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
};

}  // namespace gh
