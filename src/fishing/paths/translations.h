#pragma once
// Placement of a fish on the current segment of its path at a normalised
// time t (0 at the start, 1 at the end; the caller clamps it):
// LinearTranslation goes straight from start to end, Bezier1Translation
// follows the flat quadratic curve, Bezier3Translation the curve with depth
// (scale by depth, depth behind the flat fish, 3D model turned along the way).
// `points` holds the segment's start, end and control point, in that order.
#include <span>

#include "platform/engine/transform.h"
#include "platform/math/math.h"

namespace Game::Transilations {

// Position and tangent of the quadratic curve S -> (C) -> E at t, in single
// precision with the grouping of the path data's authors.
gh::Vec3 BezierPoint(const gh::Vec3& s, const gh::Vec3& e, const gh::Vec3& c, float t);
gh::Vec3 BezierTangent(const gh::Vec3& s, const gh::Vec3& e, const gh::Vec3& c, float t);

class ITranslation {
 public:
  virtual ~ITranslation() = default;
  virtual void Translate(gh::Transform& transform, float durationNormalized,
                         std::span<const gh::Vec3> points) = 0;
};

class LinearTranslation : public ITranslation {
 public:
  void Translate(gh::Transform& transform, float t, std::span<const gh::Vec3> points) override;
};

class Bezier1Translation : public ITranslation {
 public:
  void Translate(gh::Transform& transform, float t, std::span<const gh::Vec3> points) override;
};

class Bezier3Translation : public ITranslation {
 public:
  static inline float MaxScale = 2;
  static inline float MinScale = 0.1f;
  static inline float DeepZ = 10;

  // Scale of a fish at path depth z: 2 at 0 and nearer, 1 at DeepZ, 0.1 from 28 on.
  static float DepthScale(float z);
  // World depth of a fish at path depth z: up to 20 in front of the flat
  // fish, deeper ones behind them between 800 and 850.
  static float RemapDepth(float z);

  void Translate(gh::Transform& transform, float t, std::span<const gh::Vec3> points) override;
};

}  // namespace Game::Transilations
