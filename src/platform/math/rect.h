#pragma once
// Screen and texture rectangles of the engine: a rectangle by its corner
// and size (x, y the minimum corner), and the four margins of a rectangle
// offset (padding and borders in pixels).
#include "platform/math/math.h"

namespace gh {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  static Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  Vec2 size() const { return {width, height}; }
  // Minimum edges inside, maximum edges outside, as the engine has it.
  bool Contains(const Vec2& p) const {
    return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax();
  }
  bool Overlaps(const Rect& o) const {
    return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;

  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  // `r` grown or shrunk by the margins, in GUI coordinates (y downwards:
  // the top margin moves the minimum edge).
  Rect Add(const Rect& r) const {
    return {r.x - left, r.y - top, r.width + horizontal(), r.height + vertical()};
  }
  Rect Remove(const Rect& r) const {
    return {r.x + left, r.y + top, r.width - horizontal(), r.height - vertical()};
  }
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

}  // namespace gh
