#include "platform/physics2d/box_grid.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gh {

namespace {

bool Finite(const b2AABB& box) {
  return std::isfinite(box.lowerBound.x) && std::isfinite(box.lowerBound.y) &&
         std::isfinite(box.upperBound.x) && std::isfinite(box.upperBound.y);
}

}  // namespace

void BoxGrid::Clear() {
  buckets_.clear();
  listed_.clear();
  aside_.clear();
  odd_.clear();
}

void BoxGrid::Build(std::span<const Item> items) {
  Clear();
  double extents = 0;
  for (const Item& item : items) {
    if (!Finite(item.box)) {
      odd_.push_back(item);
      continue;
    }
    b2Vec2 size = item.box.upperBound - item.box.lowerBound;
    extents += std::max(size.x, size.y);
  }
  size_t finite = items.size() - odd_.size();
  if (finite == 0) return;
  // Cells twice the mean extent: most boxes cover one to four cells, and a
  // cell holds a few.
  double cell = 2.0 * extents / static_cast<double>(finite);
  if (!(cell > 1e-6)) cell = 1;  // points only: any size will do
  inverse_ = static_cast<float>(1.0 / cell);
  // Each item's cells; none (x0 > x1) for those kept aside.
  ranges_.resize(items.size());
  size_t listings = 0;
  int low[2] = {INT_MAX, INT_MAX}, high[2] = {INT_MIN, INT_MIN};
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    Range& r = ranges_[k];
    r = {1, 0, 0, 0};
    if (!Finite(item.box)) continue;
    Range cells{Cell(item.box.lowerBound.x), Cell(item.box.lowerBound.y),
                Cell(item.box.upperBound.x), Cell(item.box.upperBound.y)};
    std::int64_t n =
        (std::int64_t{cells.x1} - cells.x0 + 1) * (std::int64_t{cells.y1} - cells.y0 + 1);
    if (n > kMaxCellsPerBox) {
      aside_.push_back(item);
      continue;
    }
    r = cells;
    listings += static_cast<size_t>(n);
    low[0] = std::min(low[0], r.x0), high[0] = std::max(high[0], r.x1);
    low[1] = std::min(low[1], r.y0), high[1] = std::max(high[1], r.y1);
  }
  if (listings == 0) return;
  // An array of cells where the boxes lie close enough together for it to
  // hold no more than about two cells per listing; buckets otherwise.
  std::int64_t span = (std::int64_t{high[0]} - low[0] + 1) * (std::int64_t{high[1]} - low[1] + 1);
  hashed_ = span > static_cast<std::int64_t>(2 * listings + 64);
  size_t count = 0;
  if (hashed_) {
    count = std::bit_ceil(std::max<size_t>(2 * listings, 16));
    shift_ = 64 - std::countr_zero(count);
  } else {
    count = static_cast<size_t>(span);
    std::copy(low, low + 2, low_);
    std::copy(high, high + 2, high_);
  }
  hashed_ ? Lay<true>(items, count) : Lay<false>(items, count);
}

template <bool kHashed>
void BoxGrid::Lay(std::span<const Item> items, size_t slots) {
  // Counting sort by slot: counts, their running sums, then the items. A
  // box is listed once per slot, even when two of its cells share a bucket.
  auto each = [&](const Range& r, auto&& f) {
    if (r.x0 == r.x1 && r.y0 == r.y1) return f(SlotOf<kHashed>(r.x0, r.y0));
    if (r.x0 > r.x1) return;  // kept aside
    size_t seen[kMaxCellsPerBox];
    size_t n = 0;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) {
        size_t b = SlotOf<kHashed>(x, y);
        if constexpr (kHashed) {
          if (std::find(seen, seen + n, b) != seen + n) continue;
          seen[n++] = b;
        }
        f(b);
      }
  };
  buckets_.assign(slots + 1, 0);
  for (const Range& r : ranges_) each(r, [&](size_t b) { ++buckets_[b + 1]; });
  for (size_t b = 1; b <= slots; ++b) buckets_[b] += buckets_[b - 1];
  next_.assign(buckets_.begin(), buckets_.end() - 1);
  listed_.resize(static_cast<size_t>(buckets_[slots]));
  for (size_t k = 0; k < items.size(); ++k)
    each(ranges_[k], [&](size_t b) { listed_[static_cast<size_t>(next_[b]++)] = items[k]; });
}

bool BoxGrid::SegmentMeets(const b2AABB& box, b2Vec2 p, b2Vec2 d, float end) {
  float t0 = 0, t1 = end;
  for (int axis = 0; axis < 2; ++axis) {
    float origin = p(axis), step = d(axis);
    float lo = box.lowerBound(axis), hi = box.upperBound(axis);
    if (std::abs(step) < std::numeric_limits<float>::epsilon()) {
      if (origin < lo || origin > hi) return false;
      continue;
    }
    float a = (lo - origin) / step, b = (hi - origin) / step;
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace gh
