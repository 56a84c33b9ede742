#pragma once
// The overlaps of trigger bodies with dynamic bodies, found without Box2D's
// broad phase.
//
// A trigger body is a kinematic or static rigid body whose colliders are all
// triggers (fish, pickups, zones moved by their transforms). In Box2D's broad
// phase every move of one would search its neighbours for pairs and reject
// those with other trigger bodies (two bodies that are not dynamic never
// touch): a tank of thousands of fish would spend most of its step finding
// fish-against-fish pairs. Instead their Box2D bodies stay switched off
// (their fixtures keep shapes and poses, so queries and overlap tests still
// work) and their fixtures sit in this tree, which the fixtures of dynamic
// bodies query once per step. The overlaps found are compared with those of
// the step before; the differences are the begins and ends that Box2D's
// sensor contacts would have reported, by the same overlap test and the same
// filter rule, in an order that depends only on the colliders' creation.
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include <box2d/b2_dynamic_tree.h>

class b2Body;
class b2Fixture;

namespace gh {

class TriggerTree {
 public:
  struct Change {
    bool begin;
    b2Fixture* mover;  // a fixture of a dynamic body
    b2Fixture* trigger;
  };

  // A proxy for a fixture of a trigger body, at its body's pose.
  int Add(b2Fixture& fixture);
  // After the fixture's body moved or its shape changed.
  void Move(int proxy, b2Fixture& fixture);
  void Remove(int proxy);
  // Forgets every proxy and overlap (the Box2D world is gone).
  void Clear();

  // Finds the overlaps of the movers' fixtures with the trigger fixtures now
  // and appends what began and ended since the last update.
  void Update(std::span<b2Body* const> movers, std::vector<Change>& changes);
  // Ends the overlaps of one fixture, or of every fixture of one body, at
  // once (before it goes away, is switched off or changes kind).
  void EndOverlaps(const b2Fixture& fixture, std::vector<Change>& changes);
  void EndOverlaps(const b2Body& body, std::vector<Change>& changes);

  // Calls visit(b2Fixture&) for each trigger fixture whose proxy box meets
  // the box, until it answers false.
  template <class F>
  void Query(const b2AABB& box, F&& visit) const {
    struct Adapter {
      const b2DynamicTree* tree;
      std::remove_reference_t<F>* f;
      bool QueryCallback(int proxy) {
        return (*f)(*static_cast<b2Fixture*>(tree->GetUserData(proxy)));
      }
    } adapter{&*tree_, &visit};
    tree_->Query(&adapter, box);
  }
  // Calls hit(b2Fixture&, const b2RayCastInput&) for each trigger fixture
  // whose proxy box meets the ray; hit answers the new maximum fraction.
  template <class F>
  void RayCast(const b2RayCastInput& input, F&& hit) const {
    struct Adapter {
      const b2DynamicTree* tree;
      std::remove_reference_t<F>* f;
      float RayCastCallback(const b2RayCastInput& in, int proxy) {
        return (*f)(*static_cast<b2Fixture*>(tree->GetUserData(proxy)), in);
      }
    } adapter{&*tree_, &hit};
    tree_->RayCast(&adapter, input);
  }

  size_t overlapCount() const { return overlaps_.size(); }
  int proxyCount() const { return proxies_; }

 private:
  struct Overlap {
    std::uint64_t moverKey, triggerKey;  // stable order: collider id, fixture index
    b2Fixture* mover;
    b2Fixture* trigger;
  };
  static bool Before(const Overlap& a, const Overlap& b) {
    return a.moverKey != b.moverKey ? a.moverKey < b.moverKey : a.triggerKey < b.triggerKey;
  }
  template <class Gone>
  void EndWhere(Gone gone, std::vector<Change>& changes);

  std::optional<b2DynamicTree> tree_{std::in_place};  // remade by Clear
  int proxies_ = 0;
  std::vector<Overlap> overlaps_;  // sorted by Before
  std::vector<Overlap> found_;     // scratch of Update
};

}  // namespace gh
