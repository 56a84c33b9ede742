#pragma once
// A polyline drawn as a camera-facing strip: its points (in world space, or
// in the object's space when useWorldSpace is false), widths and colours
// from start to end.
#include <vector>

#include "platform/render/renderer.h"

namespace gh {

class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New points are at the origin; extra ones are dropped.
  void SetPositionCount(int count);
  // Out-of-range indices are ignored (reads answer the origin).
  Vec3 GetPosition(int index) const;
  void SetPosition(int index, const Vec3& position);
  const std::vector<Vec3>& GetPositions() const { return positions_; }
  void SetPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }

  // The points in world space, as a viewer draws them.
  std::vector<Vec3> WorldPositions() const;

  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 1;
  float endWidth = 1;
  float widthMultiplier = 1;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  int numCornerVertices = 0;
  int numCapVertices = 0;

 private:
  std::vector<Vec3> positions_;
};

}  // namespace gh
