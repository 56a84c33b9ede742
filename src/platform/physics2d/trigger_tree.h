#pragma once
// The overlaps of trigger bodies with dynamic bodies, found without Box2D's
// broad phase.
//
// A trigger body is a kinematic or static body whose colliders are all
// triggers (fish, pickups, zones moved by their transforms; a lone trigger
// collider is one too). In Box2D's broad phase every move of one would search
// its neighbours for pairs and reject those with other trigger bodies (two
// bodies that are not dynamic never touch): a tank of thousands of fish would
// spend most of its step finding fish-against-fish pairs. Instead their Box2D
// bodies stay switched off (their fixtures keep shapes and poses, so queries
// and overlap tests still work) and their fixtures sit in this tree, which
// the fixtures of dynamic bodies (movers) query once per step. Each mover
// keeps the sorted list of trigger fixtures it overlapped at the step
// before; the differences are the begins and ends that Box2D's sensor
// contacts would have reported, by the same overlap test and the same filter
// rule, in an order that depends only on the order of the movers and the
// creation of the colliders, never on addresses.
//
// The proxies of moving bodies sit in a uniform grid (BoxGrid) laid out anew
// at the first query after they moved: with thousands of fish of about one
// size a step's queries and moves then cost the same per fish at any number
// of fish, where a tree's queries descend further the more there are. Still
// ones (lone colliders, static bodies) stay in a b2DynamicTree: they do not
// move, and may be of any size.
//
// Each proxy keeps what a step reads of its fixture in dense arrays, indexed
// by a slot of its own (tree nodes and grid entries name it): the tight box,
// the filter and the body's pose in one 64-byte record, a copy of the shape
// beside it. A tank of fish moves and tests thousands of proxies per
// step; reading the fixture, its shape and its Box2D body instead would cost
// a cache miss each, and the bodies of swimming fish are not even written
// (see Physics2DWorld::SyncBody).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "platform/engine/object.h"
#include "platform/physics2d/box_grid.h"

class b2Body;
class b2Fixture;

namespace gh {

class Collider2D;

class TriggerTree {
 public:
  TriggerTree();

  struct Change {
    bool begin;
    b2Fixture* mover;  // a fixture of a dynamic body
    b2Fixture* trigger;
  };

  // A proxy for fixture `index` of a trigger collider, at the pose `xf`.
  // Moving ones go into the grid, static ones (a lone collider, a static
  // body) into a tree: large still shapes (a screen-sized zone) would be
  // listed in every cell of the grid.
  int Add(Collider2D& collider, size_t index, bool moving, const b2Transform& xf);
  // After the fixture's body moved to `xf`; `reshaped`: its shape changed too.
  void Move(int proxy, const b2Transform& xf, bool reshaped);
  void Remove(int proxy);
  // After the fixture's filter changed.
  void SetFilter(int proxy, const b2Filter& filter) { ProxyAt(proxy).filter = filter; }
  // Forgets every proxy and overlap (the Box2D world is gone).
  void Clear();

  // Finds the overlaps of the movers' fixtures (colliders of dynamic bodies,
  // in a stable order) with the trigger fixtures now and appends what began
  // and ended since the last update.
  void Update(std::span<Collider2D* const> movers, std::vector<Change>& changes);
  // End overlaps at once (before a collider goes away, is switched off or
  // changes kind): those of a mover collider's fixtures (its own lists), or
  // those of a trigger fixture's proxy or of every trigger fixture of a body
  // (found in every mover's list; a proxy no mover overlaps is not looked for).
  void EndMoverOverlaps(Collider2D& collider, std::vector<Change>& changes);
  void EndTriggerOverlaps(int proxy, std::vector<Change>& changes);
  void EndTriggerOverlaps(const b2Body& body, std::vector<Change>& changes);
  // Whether some mover overlaps the proxy now: a fish that leaves overlapping
  // nothing (most do) costs no search of the movers' lists.
  bool Overlapped(int proxy) const { return overlaps_[static_cast<size_t>(proxy)] > 0; }

  // Calls visit(b2Fixture&, const b2Shape&, const b2Transform&) for each
  // trigger fixture whose proxy box meets the box, with its shape and pose as
  // the tree has them, until it answers false.
  template <class F>
  void Query(const b2AABB& box, F&& visit) const {
    auto at = [&](size_t slot) {
      const Proxy& p = proxies_[slot];
      return visit(*p.fixture, shapes_[slot].get(), p.xf);
    };
    struct Adapter {
      const TriggerTree* self;
      decltype(at)* f;
      bool proceed = true;
      bool QueryCallback(int node) { return proceed = (*f)(self->SlotOfNode(node)); }
    } adapter{this, &at};
    still_->Query(&adapter, box);
    if (adapter.proceed)
      Grid().Query(box,
                   [&](const BoxGrid::Item& item) { return at(static_cast<size_t>(item.id)); });
  }
  // Calls hit(b2Fixture&, const b2Shape&, const b2Transform&,
  // const b2RayCastInput&) for each trigger fixture whose proxy box meets the
  // ray; hit answers the new maximum fraction.
  template <class F>
  void RayCast(const b2RayCastInput& input, F&& hit) const {
    auto at = [&](size_t slot, const b2RayCastInput& in) {
      const Proxy& p = proxies_[slot];
      return hit(*p.fixture, shapes_[slot].get(), p.xf, in);
    };
    struct Adapter {
      const TriggerTree* self;
      decltype(at)* f;
      float maxFraction = 1;
      bool stopped = false;
      float RayCastCallback(const b2RayCastInput& in, int node) {
        float value = (*f)(self->SlotOfNode(node), in);
        if (value == 0) stopped = true;
        if (value > 0 && value < maxFraction) maxFraction = value;
        return value;
      }
    } adapter{this, &at, input.maxFraction};
    still_->RayCast(&adapter, input);
    if (adapter.stopped) return;
    b2RayCastInput in = input;
    in.maxFraction = adapter.maxFraction;  // the grid only looks nearer
    Grid().RayCast(in, [&](const BoxGrid::Item& item, const b2RayCastInput& now) {
      return at(static_cast<size_t>(item.id), now);
    });
  }

  size_t overlapCount() const { return overlapCount_; }
  int proxyCount() const { return proxyCount_; }

 private:
  // A copy of a sensor's shape (Box2D's sensors are one-child shapes). Its
  // kind comes first, beside a circle's centre and radius, so that a circle
  // (most fish) is read from one cache line: a std::variant keeps its index
  // after its largest alternative, a line further on.
  class alignas(64) ShapeCopy {
   public:
    ShapeCopy() { std::construct_at(&shape_.circle); }
    ShapeCopy(const ShapeCopy& other) : ShapeCopy() { Set(other.get()); }
    ShapeCopy& operator=(const ShapeCopy& other) {
      if (this != &other) Set(other.get());
      return *this;
    }
    ~ShapeCopy() { Destroy(); }
    void Set(const b2Shape& shape);
    const b2Shape& get() const {
      switch (type_) {
        case b2Shape::e_polygon:
          return shape_.polygon;
        case b2Shape::e_edge:
          return shape_.edge;
        default:
          return shape_.circle;
      }
    }

   private:
    void Destroy();
    b2Shape::Type type_ = b2Shape::e_circle;
    union Storage {
      Storage() {}
      ~Storage() {}
      b2CircleShape circle;
      b2PolygonShape polygon;
      b2EdgeShape edge;
    } shape_;
  };
  // What an update reads of a candidate comes first: box, filter.
  struct alignas(64) Proxy {
    b2AABB box;       // tight box at the last move
    b2Filter filter;  // the fixture's (SetFilter)
    int node = -1;    // in still_, or the index in moving_
    bool moving = false;
    std::uint64_t key = 0;         // collider creation number, fixture index
    b2Fixture* fixture = nullptr;  // null: a free slot
    b2Transform xf;                // the body's pose at the last move
  };
  static_assert(sizeof(Proxy) == 64);
  // A mover's overlap of a trigger proxy. Every overlap of a proxy ends
  // before the proxy is removed, so its record still names the fixture.
  struct Entry {
    std::uint64_t key;
    int proxy;
  };
  struct Mover {
    ObjectRef<Collider2D> collider;
    b2Fixture* fixture = nullptr;  // null: a free slot
    size_t index = 0;              // which of the collider's fixtures
    std::uint32_t seen = 0;        // stamp of the last update that found it
    std::vector<Entry> entries;    // overlapped trigger fixtures, sorted by key
  };
  Proxy& ProxyAt(int slot) { return proxies_[static_cast<size_t>(slot)]; }
  b2Fixture* TriggerOf(const Entry& e) const {
    return proxies_[static_cast<size_t>(e.proxy)].fixture;
  }
  size_t SlotOfNode(int node) const {
    return static_cast<size_t>(reinterpret_cast<std::intptr_t>(still_->GetUserData(node)));
  }
  // The grid of the moving proxies as they are now.
  const BoxGrid& Grid() const {
    if (gridStale_) LayOutGrid();
    return grid_;
  }
  void LayOutGrid() const;
  int SlotOf(Collider2D& collider, size_t index);
  void FreeSlot(Mover& mover, std::vector<Change>& changes);
  template <class Gone>
  void EndTriggersWhere(Gone gone, std::vector<Change>& changes);

  std::optional<b2DynamicTree> still_;  // remade by Clear
  std::vector<int> moving_;             // slots of the moving proxies
  // Laid out when first read after a change (a cache of moving_'s boxes).
  mutable BoxGrid grid_;
  mutable bool gridStale_ = false;
  mutable std::vector<BoxGrid::Item> gridItems_;  // scratch of LayOutGrid
  std::vector<Proxy> proxies_;                    // by slot
  std::vector<ShapeCopy> shapes_;                 // by slot
  std::vector<std::uint32_t> overlaps_;           // by slot: movers' entries naming it
  std::vector<int> freeProxies_;                  // slots
  int proxyCount_ = 0;
  std::vector<Mover> movers_;
  std::vector<int> freeSlots_;
  std::vector<Entry> found_;  // scratch of Update
  std::uint32_t stamp_ = 0;
  size_t overlapCount_ = 0;
};

}  // namespace gh
