#include "platform/physics2d/box_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gh {

namespace {

bool Finite(const b2AABB& box) {
  return std::isfinite(box.lowerBound.x) && std::isfinite(box.lowerBound.y) &&
         std::isfinite(box.upperBound.x) && std::isfinite(box.upperBound.y);
}

}  // namespace

void BoxGrid::Clear() {
  nx_ = ny_ = count_ = 0;
  cells_.clear();
  items_.clear();
  odd_.clear();
}

void BoxGrid::Build(std::span<const Item> items) {
  Clear();
  count_ = static_cast<int>(items.size());
  if (items.empty()) return;
  constexpr float kMax = std::numeric_limits<float>::max();
  b2Vec2 lower(kMax, kMax), upper(-kMax, -kMax);
  double extents = 0;
  for (const Item& item : items) {
    if (!Finite(item.box)) {
      odd_.push_back(item);
      continue;
    }
    lower = b2Min(lower, item.box.lowerBound);
    upper = b2Max(upper, item.box.upperBound);
    b2Vec2 size = item.box.upperBound - item.box.lowerBound;
    extents += std::max(size.x, size.y);
  }
  int finite = count_ - static_cast<int>(odd_.size());
  if (finite == 0) return;
  std::span<const Item> laid = items;  // the finite ones
  if (!odd_.empty()) {
    kept_.clear();
    for (const Item& item : items)
      if (Finite(item.box)) kept_.push_back(item);
    laid = kept_;
  }
  // Cells twice the mean extent: most boxes cover one to four cells, and a
  // cell holds a few. No more cells than a few per box, so boxes far apart
  // make larger cells, not a grid as large as the space between them; and
  // no more listings than a few per box, so one box far larger than the
  // others makes larger cells, not a list of it in every cell.
  b2Vec2 span = upper - lower;
  double limit = 4.0 * finite + 64;
  double cell = std::max(2.0 * extents / finite, 1e-6);
  double area = (span.x / cell + 1) * (span.y / cell + 1);
  if (area > limit) cell *= std::sqrt(area / limit);
  ranges_.resize(static_cast<size_t>(finite));
  size_t listed = 0;
  for (;;) {
    nx_ = static_cast<int>(std::clamp(span.x / cell + 1, 1.0, limit));
    ny_ = static_cast<int>(std::clamp(span.y / cell + 1, 1.0, limit));
    origin_ = lower;
    extent_ = upper;
    inverse_ = static_cast<float>(1.0 / cell);
    listed = 0;
    size_t k = 0;
    for (const Item& item : laid) {
      Range& r = ranges_[k++];
      r = {CellX(item.box.lowerBound.x), CellY(item.box.lowerBound.y), CellX(item.box.upperBound.x),
           CellY(item.box.upperBound.y)};
      listed += static_cast<size_t>(r.x1 - r.x0 + 1) * static_cast<size_t>(r.y1 - r.y0 + 1);
    }
    if (static_cast<double>(listed) <= 4 * limit || (nx_ == 1 && ny_ == 1)) break;
    cell *= 2;
  }
  // Counting sort by cell: counts, their running sums, then the items.
  size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
  cells_.assign(cells + 1, 0);
  for (const Range& r : ranges_)
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) ++cells_[static_cast<size_t>(y * nx_ + x) + 1];
  for (size_t c = 1; c <= cells; ++c) cells_[c] += cells_[c - 1];
  next_.assign(cells_.begin(), cells_.end() - 1);
  items_.resize(listed);
  size_t k = 0;
  for (const Item& item : laid) {
    const Range& r = ranges_[k++];
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        items_[static_cast<size_t>(next_[static_cast<size_t>(y * nx_ + x)]++)] = item;
  }
}

bool BoxGrid::CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1) const {
  // NaN compares false: such a box meets nothing.
  if (!(box.upperBound.x >= origin_.x && box.upperBound.y >= origin_.y &&
        box.lowerBound.x <= extent_.x && box.lowerBound.y <= extent_.y))
    return false;
  x0 = CellX(box.lowerBound.x), x1 = CellX(box.upperBound.x);
  y0 = CellY(box.lowerBound.y), y1 = CellY(box.upperBound.y);
  return true;
}

bool BoxGrid::SegmentEnters(const b2AABB& box, b2Vec2 p, b2Vec2 d, float end, float& enter) {
  float t0 = 0, t1 = end;
  for (int axis = 0; axis < 2; ++axis) {
    float origin = axis == 0 ? p.x : p.y;
    float step = axis == 0 ? d.x : d.y;
    float lo = axis == 0 ? box.lowerBound.x : box.lowerBound.y;
    float hi = axis == 0 ? box.upperBound.x : box.upperBound.y;
    if (std::abs(step) < std::numeric_limits<float>::epsilon()) {
      if (origin < lo || origin > hi) return false;
      continue;
    }
    float a = (lo - origin) / step, b = (hi - origin) / step;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  enter = t0;
  return true;
}

}  // namespace gh
