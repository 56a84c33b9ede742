#pragma once
// The drawn shape of a sprite picture: a convex polygon of at most eight
// corners around every texel that shows (alpha above zero), grown by the
// reach of bilinear filtering, so that every pixel left out of it would
// have blended nothing. Sprite pictures are mostly transparent around their
// subject (a fish fills about half of its rectangle); on a software
// rasteriser every blended pixel costs, and the polygon spares them.
#include <vector>

#include "platform/math/math.h"
#include "platform/present/image.h"

namespace gh::present {

struct SpriteOutline {
  // Corners counter-clockwise, as fractions of the picture: x from its left
  // edge, y from its bottom edge. Empty: draw the whole rectangle.
  std::vector<Vec2> corners;
  // Every texel fully opaque: the sprite needs no blending at full alpha.
  bool opaque = false;
};

// The polygon is kept only where it leaves out a worthwhile share of the
// rectangle; else the rectangle (two triangles) is cheaper to set up.
SpriteOutline OutlineOf(const Image& image);

}  // namespace gh::present
