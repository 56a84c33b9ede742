/*
 * Stores a polyline's points behind bounds-checked access and hands them out in world space for
 * drawing.
 */
#include "platform/render/line_renderer.h"

#include "platform/engine/game_object.h"

namespace gh {

void LineRenderer::SetPositionCount(int count) {
  positions_.resize(count < 0 ? 0 : count, Vec3(0));
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return positions_[index];
}

void LineRenderer::SetPosition(int index, const Vec3& position) {
  if (index < 0 || index >= positionCount()) return;
  positions_[index] = position;
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  // Both paths return a copy in the same order; the loop flag adds no closing point here.
  if (useWorldSpace) return positions_;
  std::vector<Vec3> out;
  out.reserve(positions_.size());
  for (const Vec3& p : positions_) out.push_back(transform().TransformPoint(p));
  return out;
}

}  // namespace gh
