/*
 * Tracks which fixtures of the moving colliders overlap which triggers, and reports only what
 * began or ended. Triggers that stay put live in a Box2D dynamic tree, those that move in a grid
 * laid out afresh when stale; both lead back to one proxy id that also indexes the shape copies
 * and overlap counts. Update queries both for each mover fixture and merges the sorted result with
 * the entries of the step before. The counts per proxy and in total must follow every change to
 * those entries, and a proxy's overlaps must be ended before Remove.
 */
#include "platform/physics2d/trigger_tree.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "platform/physics2d/collider2d.h"

namespace gh {

namespace {

// Box2D's default contact filter: groups first, then categories and masks.
bool ShouldCollide(const b2Filter& a, const b2Filter& b) {
  // Two shapes both in group 3 always collide and both in group -2 never do; groups 3 and 5, or a
  // zero, leave it to the masks.
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

bool ByKey(const auto& a, const auto& b) {
  return a.key < b.key;
}

}  // namespace

void TriggerTree::ShapeCopy::Set(const b2Shape& shape) {
  // The union holds one shape at a time, so the old one is destroyed under its old type_ before
  // another is built in its place.
  Destroy();
  switch (shape.GetType()) {
    case b2Shape::e_polygon:
      std::construct_at(&shape_.polygon, static_cast<const b2PolygonShape&>(shape));
      type_ = b2Shape::e_polygon;
      break;
    case b2Shape::e_edge:
      std::construct_at(&shape_.edge, static_cast<const b2EdgeShape&>(shape));
      type_ = b2Shape::e_edge;
      break;
    default:  // sensors are made of circles, polygons and edges only
      std::construct_at(&shape_.circle, static_cast<const b2CircleShape&>(shape));
      type_ = b2Shape::e_circle;
      break;
  }
}

void TriggerTree::ShapeCopy::Destroy() {
  switch (type_) {
    case b2Shape::e_polygon:
      std::destroy_at(&shape_.polygon);
      break;
    case b2Shape::e_edge:
      std::destroy_at(&shape_.edge);
      break;
    // Matches the default case of Set: whatever is neither polygon nor edge is held as a circle.
    default:
      std::destroy_at(&shape_.circle);
      break;
  }
}

TriggerTree::TriggerTree() {
  still_.emplace();
}

int TriggerTree::Add(Collider2D& collider, size_t index, bool moving, const b2Transform& xf) {
  b2Fixture* fixture = collider.fixtures_[index];
  b2AABB box;
  // Child 0 is the whole shape, as circles, polygons and edges have a single child.
  fixture->GetShape()->ComputeAABB(&box, xf, 0);
  int id = 0;
  if (!freeProxies_.empty()) {
    id = freeProxies_.back();
    freeProxies_.pop_back();
  } else {
    // The three arrays grow together, so one id is a valid index into each of them.
    id = static_cast<int>(proxies_.size());
    proxies_.emplace_back();
    shapes_.emplace_back();
    overlaps_.push_back(0);
  }
  Proxy& p = ProxyAt(id);
  if (moving) {
    // For a moving proxy node is its position in moving_; for a still one it is the node id in the
    // tree.
    p.node = static_cast<int>(moving_.size());
    moving_.push_back(id);
    gridStale_ = true;
  } else {
    // The id travels as the node's user data, so that a node met in a query can be traced back to
    // its proxy.
    p.node = still_->CreateProxy(box, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
  }
  p.moving = moving;
  p.box = box;
  p.filter = fixture->GetFilterData();
  // The collider's id sits above the 16 bits of the fixture index: id 5, fixture 2 gives 5 * 65536
  // + 2 = 327682. This order is what Update sorts and merges by.
  p.key = collider.InstanceId() << 16 | (index & 0xffffu);
  p.fixture = fixture;
  p.xf = xf;
  shapes_[static_cast<size_t>(id)].Set(*fixture->GetShape());
  ++proxyCount_;
  return id;
}

void TriggerTree::Move(int id, const b2Transform& xf, bool reshaped) {
  Proxy& p = ProxyAt(id);
  ShapeCopy& shape = shapes_[static_cast<size_t>(id)];
  // The tree tests its own copy of the shape, so a caller that changed the fixture's shape must
  // pass reshaped or the old outline stays in use.
  if (reshaped) shape.Set(*p.fixture->GetShape());
  p.xf = xf;
  b2AABB box;
  shape.get().ComputeAABB(&box, xf, 0);
  if (p.moving) {
    gridStale_ = true;
  } else {
    // The way it went, as Box2D's broad phase is told: the fat box reaches
    // ahead, so it is reinserted less often. A jump is no way to go.
    b2Vec2 d = box.GetCenter() - p.box.GetCenter();
    // The limit is one unit of length: a shift of (0.6, 0.6) has squared length 0.72 and is passed
    // on, (1, 0.5) has 1.25 and counts as a jump.
    if (d.LengthSquared() > 1.0f) d.SetZero();
    still_->MoveProxy(p.node, box, d);
  }
  p.box = box;
}

void TriggerTree::LayOutGrid() const {
  gridItems_.clear();
  gridItems_.reserve(moving_.size());
  for (int slot : moving_) gridItems_.push_back({proxies_[static_cast<size_t>(slot)].box, slot});
  grid_.Build(gridItems_);
  gridStale_ = false;
}

void TriggerTree::Remove(int id) {
  Proxy& p = ProxyAt(id);
  if (p.moving) {
    // The last one takes its place in the list.
    int last = moving_.back();
    // With moving_ at 4, 7, 9, removing proxy 4 gives 9, 7 and proxy 9 gets node 0. If the removed
    // one is itself the last, these writes change nothing.
    moving_[static_cast<size_t>(p.node)] = last;
    ProxyAt(last).node = p.node;
    moving_.pop_back();
    gridStale_ = true;
  } else {
    still_->DestroyProxy(p.node);
  }
  // Reset only now, because node was needed above to take the proxy out of its list or tree.
  p = {};
  overlaps_[static_cast<size_t>(id)] = 0;  // its overlaps were ended first
  freeProxies_.push_back(id);
  --proxyCount_;
}

void TriggerTree::Clear() {
  still_.emplace();
  moving_.clear();
  grid_.Clear();
  gridStale_ = false;
  proxies_.clear();
  shapes_.clear();
  overlaps_.clear();
  freeProxies_.clear();
  proxyCount_ = 0;
  movers_.clear();
  freeSlots_.clear();
  found_.clear();
  overlapCount_ = 0;
}

int TriggerTree::SlotOf(Collider2D& collider, size_t index) {
  // A slot of -1 means the fixture has no mover yet; Update asks for one only once the fixture has
  // overlapped something.
  if (collider.moverSlots_.size() < collider.fixtures_.size())
    collider.moverSlots_.resize(collider.fixtures_.size(), -1);
  int& slot = collider.moverSlots_[index];
  if (slot >= 0) return slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<int>(movers_.size());
    movers_.emplace_back();
  }
  Mover& m = movers_[static_cast<size_t>(slot)];
  m.collider = &collider;
  m.fixture = collider.fixtures_[index];
  m.index = index;
  return slot;
}

void TriggerTree::FreeSlot(Mover& m, std::vector<Change>& changes) {
  // Each entry is reported as ended before the list is cleared, so every begin that was told gets
  // its end.
  for (const Entry& e : m.entries) {
    changes.push_back({false, m.fixture, TriggerOf(e)});
    --overlaps_[static_cast<size_t>(e.proxy)];
  }
  overlapCount_ -= m.entries.size();
  m.entries.clear();
  // The collider may already be gone, or have fewer fixtures than when the slot was taken;
  // otherwise its slot is set back to -1 so it cannot reach a reused mover.
  if (Collider2D* c = m.collider.Get(); c && m.index < c->moverSlots_.size())
    c->moverSlots_[m.index] = -1;
  m.collider.Reset();
  // A null fixture marks the slot as free; the loops over movers_ skip it.
  m.fixture = nullptr;
  // The slot number is the mover's offset in movers_, so m must be an element of that vector.
  freeSlots_.push_back(static_cast<int>(&m - movers_.data()));
}

void TriggerTree::Update(std::span<Collider2D* const> movers, std::vector<Change>& changes) {
  // Each mover seen in this pass gets the new stamp, and those left with an older one are ended at
  // the bottom.
  ++stamp_;
  for (Collider2D* collider : movers)
    for (size_t i = 0; i < collider->fixtures_.size(); ++i) {
      b2Fixture* f = collider->fixtures_[i];
      const b2Transform& xf = f->GetBody()->GetTransform();
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, xf, 0);
      found_.clear();
      if (proxyCount_ > 0) {
        const b2Filter& filter = f->GetFilterData();
        // (A mover's body is dynamic, a trigger's never: they are never the same body.)
        auto test = [&](size_t slot) {
          const Proxy& p = proxies_[slot];
          if (!ShouldCollide(filter, p.filter)) return true;
          // The cheap filter test comes first, the exact shape test last. Both outcomes return
          // true, since false would stop the query before the other triggers are looked at.
          if (b2TestOverlap(f->GetShape(), 0, &shapes_[slot].get(), 0, xf, p.xf))
            found_.push_back({p.key, static_cast<int>(slot)});
          return true;
        };
        struct Finder {
          const TriggerTree* self;
          decltype(test)* accept;
          b2AABB box;
          bool QueryCallback(int node) {
            size_t slot = self->SlotOfNode(node);
            // Tight boxes first: the tree's boxes are fat.
            return !b2TestOverlap(box, self->proxies_[slot].box) || (*accept)(slot);
          }
        } finder{this, &test, box};
        still_->Query(&finder, box);
        Grid().Query(box,
                     [&](const BoxGrid::Item& item) { return test(static_cast<size_t>(item.id)); });
      }
      int known = i < collider->moverSlots_.size() ? collider->moverSlots_[i] : -1;
      // A fixture that touches nothing and never did takes no slot. One with a slot goes on even
      // when nothing was found, so that its old overlaps end.
      if (known < 0 && found_.empty()) continue;
      Mover& m = movers_[static_cast<size_t>(SlotOf(*collider, i))];
      m.seen = stamp_;
      // The merge needs both lists in key order. The old one has it already, being the sorted
      // result of an earlier pass.
      std::sort(found_.begin(), found_.end(), ByKey<Entry, Entry>);
      // Merge the two sorted lists: only in the new one began, only in the old one ended.
      size_t a = 0, b = 0;
      // With old keys 3, 5, 8 and new keys 5, 9: 3 ends, 5 is in both and is not reported, 8 ends,
      // 9 begins.
      while (a < m.entries.size() || b < found_.size()) {
        if (b == found_.size() || (a < m.entries.size() && m.entries[a].key < found_[b].key)) {
          --overlaps_[static_cast<size_t>(m.entries[a].proxy)];
          changes.push_back({false, f, TriggerOf(m.entries[a++])});
        } else if (a == m.entries.size() || found_[b].key < m.entries[a].key) {
          ++overlaps_[static_cast<size_t>(found_[b].proxy)];
          changes.push_back({true, f, TriggerOf(found_[b++])});
        } else {
          ++a, ++b;
        }
      }
      overlapCount_ += found_.size();
      overlapCount_ -= m.entries.size();
      // Swapping hands the old list's memory to found_, which is cleared and filled again for the
      // next fixture.
      m.entries.swap(found_);
    }
  // Movers no longer among the dynamic bodies without having been told to
  // end (none should be): their overlaps end here.
  for (Mover& m : movers_)
    if (m.fixture && m.seen != stamp_) FreeSlot(m, changes);
}

void TriggerTree::EndMoverOverlaps(Collider2D& collider, std::vector<Change>& changes) {
  // FreeSlot sets elements of moverSlots_ to -1 but does not resize it, so this loop stays valid.
  for (int slot : collider.moverSlots_)
    if (slot >= 0) FreeSlot(movers_[static_cast<size_t>(slot)], changes);
}

template <class Gone>
void TriggerTree::EndTriggersWhere(Gone gone, std::vector<Change>& changes) {
  if (overlapCount_ == 0) return;
  for (Mover& m : movers_) {
    if (!m.fixture || m.entries.empty()) continue;
    size_t before = m.entries.size();
    // The predicate also reports the end and lowers the count, which works because erase_if calls
    // it once per entry. The order of what remains is kept, as the merge in Update needs.
    std::erase_if(m.entries, [&](const Entry& e) {
      if (!gone(e)) return false;
      changes.push_back({false, m.fixture, TriggerOf(e)});
      --overlaps_[static_cast<size_t>(e.proxy)];
      return true;
    });
    overlapCount_ -= before - m.entries.size();
  }
}

void TriggerTree::EndTriggerOverlaps(int proxy, std::vector<Change>& changes) {
  // The count per proxy spares a walk over all movers for a trigger that nothing touches.
  if (!Overlapped(proxy)) return;
  EndTriggersWhere([&](const Entry& e) { return e.proxy == proxy; }, changes);
}

void TriggerTree::EndTriggerOverlaps(const b2Body& body, std::vector<Change>& changes) {
  // One pass covers all the triggers of the body, instead of one pass for each of its proxies.
  EndTriggersWhere([&](const Entry& e) { return TriggerOf(e)->GetBody() == &body; }, changes);
}

}  // namespace gh
