#pragma once
// A uniform grid of boxes, laid out anew in a few passes over them.
//
// For many moving boxes of about one size (a tank of fish), a grid rebuilt
// once per step costs a few sequential passes, and a query reads the few
// cells under its box, each a contiguous run of boxes: the work per query
// does not grow with the number of boxes, and the memory it reads is dense.
// A tree's query descends further the more boxes there are, and each move
// that leaves its fat box rewrites a path of scattered nodes.
//
// Where the boxes lie close together (a tank), the cells are an array over
// their bounds; where some lie far from the others (a fish parked off
// screen, two tanks apart), the cells are hashed into buckets (about two per
// listing) instead, so the grid never spans the space between them. Each box
// is listed once in the slot of every cell it covers; a box and a query are
// reported only from the cell that holds the lower corner of their
// intersection, so each box meets a query once. The cell size
// follows the boxes (twice their mean extent). Boxes that cover very many
// cells, and boxes that are not finite, are kept aside and tested by every
// query; a query that covers more cells than there are buckets scans the
// boxes instead.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include <box2d/b2_collision.h>

namespace gh {

class BoxGrid {
 public:
  struct Item {
    b2AABB box;
    int id = 0;
  };

  // Lays the items out anew.
  void Build(std::span<const Item> items);
  void Clear();

  // Calls visit(const Item&) once for each item whose box overlaps `box`,
  // until it answers false; false when stopped.
  template <class F>
  bool Query(const b2AABB& box, F&& visit) const {
    for (const auto* list : {&aside_, &odd_})
      for (const Item& item : *list)
        if (b2TestOverlap(item.box, box) && !visit(item)) return false;
    if (buckets_.empty()) return true;
    int x0 = Cell(box.lowerBound.x), x1 = Cell(box.upperBound.x);
    int y0 = Cell(box.lowerBound.y), y1 = Cell(box.upperBound.y);
    // Cells outside an array of cells hold nothing.
    int xa = x0, xb = x1, ya = y0, yb = y1;
    if (!hashed_) {
      xa = std::max(xa, low_[0]), xb = std::min(xb, high_[0]);
      ya = std::max(ya, low_[1]), yb = std::min(yb, high_[1]);
    }
    if (xa > xb || ya > yb) return true;
    std::int64_t cells = (std::int64_t{xb} - xa + 1) * (std::int64_t{yb} - ya + 1);
    if (cells > static_cast<std::int64_t>(buckets_.size())) {
      // Every listing instead, each box from the slot of its first cell.
      for (size_t slot = 0; slot + 1 < buckets_.size(); ++slot)
        for (int i = buckets_[slot]; i < buckets_[slot + 1]; ++i) {
          const Item& item = listed_[static_cast<size_t>(i)];
          if (Slot(Cell(item.box.lowerBound.x), Cell(item.box.lowerBound.y)) == slot &&
              b2TestOverlap(item.box, box) && !visit(item))
            return false;
        }
      return true;
    }
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) {
        size_t bucket = Slot(x, y);
        for (int i = buckets_[bucket]; i < buckets_[bucket + 1]; ++i) {
          const Item& item = listed_[static_cast<size_t>(i)];
          if (!b2TestOverlap(item.box, box)) continue;
          // The pair's intersection starts in this cell: reported here only.
          // (A bucket holds other cells' boxes too: they fail this test.)
          if (x != std::max(x0, Cell(item.box.lowerBound.x)) ||
              y != std::max(y0, Cell(item.box.lowerBound.y)))
            continue;
          if (!visit(item)) return false;
        }
      }
    return true;
  }

  // Calls hit(const Item&, const b2RayCastInput&) for each item whose box
  // the ray meets before its current end, as b2DynamicTree::RayCast calls
  // back: an answer of 0 stops, a positive one less than the end is the new
  // end, a negative one is ignored.
  template <class F>
  void RayCast(const b2RayCastInput& input, F&& hit) const {
    b2RayCastInput in = input;
    b2Vec2 d = in.p2 - in.p1;
    b2AABB reach;
    reach.lowerBound = b2Min(in.p1, in.p1 + in.maxFraction * d);
    reach.upperBound = b2Max(in.p1, in.p1 + in.maxFraction * d);
    Query(reach, [&](const Item& item) {
      if (!SegmentMeets(item.box, in.p1, d, in.maxFraction)) return true;
      float value = hit(item, in);
      if (value == 0) return false;
      if (value > 0 && value < in.maxFraction) in.maxFraction = value;
      return true;
    });
  }

 private:
  // The cell of a coordinate: floor(v / size), kept within +-2^30 so that
  // far boxes share the outermost cells rather than overflow.
  int Cell(float v) const {
    float c = v * inverse_;
    if (!(c > -kCellLimit)) return c != c ? 0 : -static_cast<int>(kCellLimit);  // NaN: 0
    if (c >= kCellLimit) return static_cast<int>(kCellLimit);
    int i = static_cast<int>(c);
    return i - (static_cast<float>(i) > c);
  }
  // Where a cell's boxes are listed: its place in the array, or its bucket.
  size_t Slot(int x, int y) const { return hashed_ ? SlotOf<true>(x, y) : SlotOf<false>(x, y); }
  template <bool kHashed>
  size_t SlotOf(int x, int y) const {
    if constexpr (kHashed) {
      std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull ^
                        static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<size_t>(h >> shift_);
    } else {
      return static_cast<size_t>(y - low_[1]) * static_cast<size_t>(high_[0] - low_[0] + 1) +
             static_cast<size_t>(x - low_[0]);
    }
  }
  // Lists the items whose cells are in ranges_ in `slots` slots.
  template <bool kHashed>
  void Lay(std::span<const Item> items, size_t slots);
  // Whether the segment p + t d, 0 <= t <= end, meets the box.
  static bool SegmentMeets(const b2AABB& box, b2Vec2 p, b2Vec2 d, float end);

  static constexpr float kCellLimit = 1073741824.0f;  // 2^30
  // Boxes covering more cells than this are tested by every query instead.
  static constexpr std::int64_t kMaxCellsPerBox = 64;

  float inverse_ = 0;  // 1 / cell size
  bool hashed_ = false;
  int low_[2] = {0, 0}, high_[2] = {0, 0};  // the array's cells, x and y
  int shift_ = 64;                          // hashed: 64 - log2(bucket count)
  std::vector<int> buckets_;  // by slot: first index in listed_, one past the last too
  std::vector<Item> listed_;  // by slot
  std::vector<Item> aside_;   // covering too many cells
  std::vector<Item> odd_;     // not finite
  // Scratch of Build: each item's cells, where each slot's next item goes.
  struct Range {
    int x0, y0, x1, y1;
  };
  std::vector<Range> ranges_;
  std::vector<int> next_;
};

}  // namespace gh
