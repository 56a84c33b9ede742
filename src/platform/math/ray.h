#pragma once
// A half-line from an origin along a unit direction: what cameras give for a
// screen point and what ray casts take.
#include "platform/math/math.h"

namespace gh {

struct Ray {
  Ray() = default;
  // The direction is normalised (a zero direction stays zero).
  Ray(const Vec3& origin, const Vec3& direction)
      : origin(origin), direction(math::Normalized(direction)) {}

  Vec3 GetPoint(float distance) const { return origin + direction * distance; }

  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
};

}  // namespace gh
