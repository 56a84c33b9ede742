#pragma once
// A uniform grid of boxes, laid out anew in one pass over them.
//
// For many moving boxes of about one size spread over a region (a tank of
// fish), a grid rebuilt once per step costs a few sequential passes, and a
// query reads the few cells under its box, each a contiguous run of boxes:
// the work per query does not grow with the number of boxes, and the memory
// it reads is dense. A tree's query descends further the more boxes there
// are, and each move that leaves its fat box rewrites a path of scattered
// nodes.
//
// Each box is listed in every cell it covers; a pair of boxes is reported
// only from the cell that holds the lower corner of their intersection, so
// each box meets a query once. The cell size follows the boxes (twice their
// mean extent); boxes far apart or very large make the cells larger rather
// than the grid's memory unbounded. Boxes that are not finite are kept
// aside and tested by every query.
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

  // Lays the items out anew (their order is the order of the ones in a cell).
  void Build(std::span<const Item> items);
  void Clear();
  bool empty() const { return count_ == 0; }

  // Calls visit(const Item&) once for each item whose box overlaps `box`,
  // until it answers false; false when stopped.
  template <class F>
  bool Query(const b2AABB& box, F&& visit) const {
    for (const Item& item : odd_)
      if (b2TestOverlap(item.box, box) && !visit(item)) return false;
    if (cells_.empty()) return true;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!CellRange(box, x0, y0, x1, y1)) return true;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        int cell = y * nx_ + x;
        for (int i = cells_[cell]; i < cells_[cell + 1]; ++i) {
          const Item& item = items_[static_cast<size_t>(i)];
          if (!b2TestOverlap(item.box, box)) continue;
          // The pair's intersection starts in this cell: reported here only.
          if (x != std::max(x0, CellX(item.box.lowerBound.x)) ||
              y != std::max(y0, CellY(item.box.lowerBound.y)))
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
      float enter = 0;
      if (!SegmentEnters(item.box, in.p1, d, in.maxFraction, enter)) return true;
      float value = hit(item, in);
      if (value == 0) return false;
      if (value > 0 && value < in.maxFraction) in.maxFraction = value;
      return true;
    });
  }

 private:
  int CellX(float x) const { return Clamp((x - origin_.x) * inverse_, nx_); }
  int CellY(float y) const { return Clamp((y - origin_.y) * inverse_, ny_); }
  static int Clamp(float v, int n) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(v);
  }
  // The cells under the box; false when it misses the grid.
  bool CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1) const;
  // Whether the segment p + t d, 0 <= t <= end, meets the box; `enter` is
  // where (0 when p is inside).
  static bool SegmentEnters(const b2AABB& box, b2Vec2 p, b2Vec2 d, float end, float& enter);

  b2Vec2 origin_{0, 0};
  b2Vec2 extent_{0, 0};  // far corner of the grid
  float inverse_ = 0;    // 1 / cell size
  int nx_ = 0, ny_ = 0;
  int count_ = 0;
  std::vector<int> cells_;   // by cell: first index in items_, one past the last cell too
  std::vector<Item> items_;  // by cell
  std::vector<Item> odd_;    // not finite
  // Scratch of Build: each finite box's cells, where each cell's next item goes.
  struct Range {
    int x0, y0, x1, y1;
  };
  std::vector<Range> ranges_;
  std::vector<int> next_;
  std::vector<Item> kept_;  // the finite items, when some are not
};

}  // namespace gh
