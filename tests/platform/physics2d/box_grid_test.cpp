// The grid of boxes answers what a brute-force scan answers: each box that
// meets a query once, whatever its size and wherever it lies, and the
// nearest box a ray meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/physics2d/box_grid.h"

namespace gh {
namespace {

b2AABB Box(float x0, float y0, float x1, float y1) {
  b2AABB b;
  b.lowerBound.Set(x0, y0);
  b.upperBound.Set(x1, y1);
  return b;
}

std::vector<int> Found(const BoxGrid& grid, const b2AABB& query) {
  std::vector<int> ids;
  grid.Query(query, [&](const BoxGrid::Item& item) {
    ids.push_back(item.id);
    return true;
  });
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int> Scanned(const std::vector<BoxGrid::Item>& items, const b2AABB& query) {
  std::vector<int> ids;
  for (const auto& item : items)
    if (b2TestOverlap(item.box, query)) ids.push_back(item.id);
  return ids;  // items are made in id order
}

// Boxes of fish-like sizes (every other one in a second tank a million
// units away when `twoTanks`), plus the shapes that stress a grid.
std::vector<BoxGrid::Item> Items(int count, bool outliers, bool twoTanks = false) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> place(-20, 20), size(0.1f, 1.5f);
  std::vector<BoxGrid::Item> items;
  for (int i = 0; i < count; ++i) {
    float x = place(rng) + (twoTanks && i % 2 ? 1e6f : 0), y = place(rng);
    items.push_back({Box(x, y, x + size(rng), y + size(rng)), i});
  }
  if (outliers) {
    int id = count;
    items.push_back({Box(-30, -30, 30, 30), id++});                // covers every cell
    items.push_back({Box(5e6f, 5e6f, 5e6f + 1, 5e6f + 1), id++});  // far away
    items.push_back({Box(2, 2, 2, 2), id++});                      // a point
    float inf = std::numeric_limits<float>::infinity();
    items.push_back({Box(-inf, 0, 1, 1), id++});  // not finite
  }
  return items;
}

TEST(BoxGridTest, QueriesFindWhatAScanFindsEachOnce) {
  for (bool twoTanks : {false, true})
    for (bool outliers : {false, true})
      for (int count : {0, 1, 50, 3000}) {
        SCOPED_TRACE(testing::Message()
                     << count << " boxes, outliers " << outliers << ", two tanks " << twoTanks);
        std::vector<BoxGrid::Item> items = Items(count, outliers, twoTanks);
        BoxGrid grid;
        grid.Build(items);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> place(-25, 25), size(0, 6);
        for (int q = 0; q < 200; ++q) {
          float x = place(rng) + (twoTanks && q % 2 ? 1e6f : 0), y = place(rng);
          b2AABB query = Box(x, y, x + size(rng), y + size(rng));
          ASSERT_EQ(Found(grid, query), Scanned(items, query)) << x << "," << y;
        }
        // Outside everything, and around everything.
        EXPECT_EQ(Found(grid, Box(1e7f, 1e7f, 1e7f + 1, 1e7f + 1)),
                  Scanned(items, Box(1e7f, 1e7f, 1e7f + 1, 1e7f + 1)));
        EXPECT_EQ(Found(grid, Box(-1e7f, -1e7f, 1e7f, 1e7f)).size(), items.size());
      }
}

TEST(BoxGridTest, AVisitorThatAnswersFalseStopsTheQuery) {
  std::vector<BoxGrid::Item> items = Items(200, false);
  BoxGrid grid;
  grid.Build(items);
  int calls = 0;
  EXPECT_FALSE(grid.Query(Box(-30, -30, 30, 30), [&](const BoxGrid::Item&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST(BoxGridTest, ARayFindsTheNearestBoxItMeets) {
  for (bool far : {false, true}) {
    SCOPED_TRACE(far ? "cells hashed" : "cells in an array");
    std::vector<BoxGrid::Item> items = Items(500, false);
    if (far) items.push_back({Box(3e5f, 3e5f, 3e5f + 1, 3e5f + 1), 500});
    BoxGrid grid;
    grid.Build(items);
    // Each hit answers its box's entry fraction (as a shape test would), so the
    // last answer kept is the nearest box the ray meets.
    auto nearest = [&](b2Vec2 from, b2Vec2 to) {
      b2RayCastInput in{from, to, 1};
      float best = 2;
      grid.RayCast(in, [&](const BoxGrid::Item& item, const b2RayCastInput& now) {
        EXPECT_LE(now.maxFraction, in.maxFraction);
        // Entry fraction by a plain slab test, 0 when inside.
        float t0 = 0, t1 = now.maxFraction;
        b2Vec2 d = to - from;
        for (int axis = 0; axis < 2; ++axis) {
          float o = from(axis), s = d(axis);
          float lo = item.box.lowerBound(axis), hi = item.box.upperBound(axis);
          if (std::abs(s) < 1e-9f) {
            if (o < lo || o > hi) return -1.0f;
            continue;
          }
          float a = (lo - o) / s, b = (hi - o) / s;
          t0 = std::max(t0, std::min(a, b));
          t1 = std::min(t1, std::max(a, b));
        }
        if (t0 > t1) return -1.0f;
        float value = std::max(t0, 1e-6f);  // 0 would stop the cast
        best = std::min(best, value);
        return value;
      });
      return best;
    };
    auto scanned = [&](b2Vec2 from, b2Vec2 to) {
      float best = 2;
      b2Vec2 d = to - from;
      for (const auto& item : items) {
        float t0 = 0, t1 = 1;
        bool miss = false;
        for (int axis = 0; axis < 2 && !miss; ++axis) {
          float o = from(axis), s = d(axis);
          float lo = item.box.lowerBound(axis), hi = item.box.upperBound(axis);
          if (std::abs(s) < 1e-9f) {
            miss = o < lo || o > hi;
            continue;
          }
          float a = (lo - o) / s, b = (hi - o) / s;
          t0 = std::max(t0, std::min(a, b));
          t1 = std::min(t1, std::max(a, b));
          miss = t0 > t1;
        }
        if (!miss) best = std::min(best, std::max(t0, 1e-6f));
      }
      return best;
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> place(-25, 25);
    for (int r = 0; r < 100; ++r) {
      b2Vec2 from(place(rng), place(rng)), to(place(rng), place(rng));
      ASSERT_FLOAT_EQ(nearest(from, to), scanned(from, to)) << r;
    }
    // Straight along an axis too.
    EXPECT_FLOAT_EQ(nearest({-25, 0.5f}, {25, 0.5f}), scanned({-25, 0.5f}, {25, 0.5f}));
  }
}

}  // namespace
}  // namespace gh
