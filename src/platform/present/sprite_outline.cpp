#include "platform/present/sprite_outline.h"

#include <algorithm>
#include <climits>

namespace gh::present {
namespace {

// Keeps the part of a convex polygon where a*x + b*y <= c.
std::vector<Vec2> Clip(const std::vector<Vec2>& polygon, float a, float b, float c) {
  std::vector<Vec2> out;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = polygon[i], q = polygon[(i + 1) % n];
    const float dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
    if (dp <= 0) out.push_back(p);
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
  }
  return out;
}

float Area(const std::vector<Vec2>& polygon) {
  float twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2;
}

}  // namespace

SpriteOutline OutlineOf(const Image& image) {
  SpriteOutline outline;
  const int w = image.width, h = image.height;
  if (w <= 0 || h <= 0) return outline;
  // Bounds of the showing texels along both axes, and along both diagonals
  // of the picture (in fractions of its size, so that the corners cut off an
  // elongated subject are as large as a round one's), in texel units with y
  // from the bottom (as texture coordinates run).
  const auto f = [](int v) { return static_cast<float>(v); };
  const float iw = 1 / f(w), ih = 1 / f(h);
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  float minSum = 2, maxSum = -2, minDiff = 2, maxDiff = -2;
  bool opaque = true;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* texel = &image.pixels[static_cast<size_t>(row) * w * 4];
    const int y = h - 1 - row;
    for (int x = 0; x < w; ++x, texel += 4) {
      const std::uint8_t alpha = texel[3];
      opaque = opaque && alpha == 255;
      if (alpha == 0) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      const float sum = f(x) * iw + f(y) * ih, diff = f(x) * iw - f(y) * ih;
      minSum = std::min(minSum, sum), maxSum = std::max(maxSum, sum);
      minDiff = std::min(minDiff, diff), maxDiff = std::max(maxDiff, diff);
    }
  }
  outline.opaque = opaque;
  if (opaque || minX == INT_MAX) return outline;
  // A pixel sampled at p blends texels whose centres lie less than one
  // texel away on each axis: texel (x, y) reaches the square from x - 0.5
  // to x + 1.5 (and the same in y). A small margin keeps pixels on the edge.
  const float m = 0.05f;
  const float lo = 0.5f + m, hi = 1.5f + m;
  std::vector<Vec2> polygon{{0, 0}, {f(w), 0}, {f(w), f(h)}, {0, f(h)}};
  polygon = Clip(polygon, -1, 0, -(f(minX) - lo));
  polygon = Clip(polygon, 1, 0, f(maxX) + hi);
  polygon = Clip(polygon, 0, -1, -(f(minY) - lo));
  polygon = Clip(polygon, 0, 1, f(maxY) + hi);
  polygon = Clip(polygon, -iw, -ih, -(minSum - lo * iw - lo * ih));
  polygon = Clip(polygon, iw, ih, maxSum + hi * iw + hi * ih);
  polygon = Clip(polygon, -iw, ih, -(minDiff - lo * iw - hi * ih));
  polygon = Clip(polygon, iw, -ih, maxDiff + hi * iw + lo * ih);
  // Worth its extra corners only when it spares a tenth of the rectangle.
  if (polygon.size() < 3 || Area(polygon) > 0.9f * f(w) * f(h)) return outline;
  for (Vec2& corner : polygon) corner *= Vec2(iw, ih);
  outline.corners = std::move(polygon);
  return outline;
}

}  // namespace gh::present
