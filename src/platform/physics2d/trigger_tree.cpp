#include "platform/physics2d/trigger_tree.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "platform/physics2d/collider2d.h"

namespace gh {

namespace {

// Box2D's sensors are made of one-child shapes (circle, polygon, edge).
b2AABB BoxOf(const b2Fixture& fixture) {
  b2AABB box;
  fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), 0);
  return box;
}

// The collider's creation number and the fixture's place among its
// fixtures: an order of overlaps that does not depend on addresses.
std::uint64_t KeyOf(const b2Fixture& fixture) {
  auto* collider =
      reinterpret_cast<const Collider2D*>(const_cast<b2Fixture&>(fixture).GetUserData().pointer);
  if (!collider) return 0;
  const auto& list = collider->fixtures();
  auto index =
      static_cast<std::uint64_t>(std::find(list.begin(), list.end(), &fixture) - list.begin());
  return collider->InstanceId() << 16 | (index & 0xffffu);
}

// Box2D's default contact filter: groups first, then categories and masks.
bool ShouldCollide(const b2Filter& a, const b2Filter& b) {
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

}  // namespace

int TriggerTree::Add(b2Fixture& fixture) {
  ++proxies_;
  return tree_->CreateProxy(BoxOf(fixture), &fixture);
}

void TriggerTree::Move(int proxy, b2Fixture& fixture) {
  tree_->MoveProxy(proxy, BoxOf(fixture), b2Vec2_zero);
}

void TriggerTree::Remove(int proxy) {
  --proxies_;
  tree_->DestroyProxy(proxy);
}

void TriggerTree::Clear() {
  tree_.emplace();
  proxies_ = 0;
  overlaps_.clear();
  found_.clear();
}

void TriggerTree::Update(std::span<b2Body* const> movers, std::vector<Change>& changes) {
  found_.clear();
  if (proxies_ > 0)
    for (b2Body* body : movers)
      for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Transform& xf = body->GetTransform();
        std::uint64_t moverKey = 0;
        bool keyed = false;
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, xf, 0);
        Query(box, [&](b2Fixture& t) {
          if (t.GetBody() == body || !ShouldCollide(f->GetFilterData(), t.GetFilterData()))
            return true;
          if (!b2TestOverlap(f->GetShape(), 0, t.GetShape(), 0, xf, t.GetBody()->GetTransform()))
            return true;
          if (!keyed) moverKey = KeyOf(*f), keyed = true;
          found_.push_back({moverKey, KeyOf(t), f, &t});
          return true;
        });
      }
  std::sort(found_.begin(), found_.end(), Before);
  // Merge the two sorted lists: only in the new one began, only in the old one ended.
  size_t i = 0, j = 0;
  while (i < overlaps_.size() || j < found_.size()) {
    if (j == found_.size() || (i < overlaps_.size() && Before(overlaps_[i], found_[j]))) {
      changes.push_back({false, overlaps_[i].mover, overlaps_[i].trigger});
      ++i;
    } else if (i == overlaps_.size() || Before(found_[j], overlaps_[i])) {
      changes.push_back({true, found_[j].mover, found_[j].trigger});
      ++j;
    } else {
      ++i, ++j;
    }
  }
  overlaps_.swap(found_);
}

template <class Gone>
void TriggerTree::EndWhere(Gone gone, std::vector<Change>& changes) {
  auto kept = std::remove_if(overlaps_.begin(), overlaps_.end(), [&](const Overlap& o) {
    if (!gone(o)) return false;
    changes.push_back({false, o.mover, o.trigger});
    return true;
  });
  overlaps_.erase(kept, overlaps_.end());
}

void TriggerTree::EndOverlaps(const b2Fixture& fixture, std::vector<Change>& changes) {
  EndWhere([&](const Overlap& o) { return o.mover == &fixture || o.trigger == &fixture; }, changes);
}

void TriggerTree::EndOverlaps(const b2Body& body, std::vector<Change>& changes) {
  EndWhere(
      [&](const Overlap& o) {
        return o.mover->GetBody() == &body || o.trigger->GetBody() == &body;
      },
      changes);
}

}  // namespace gh
