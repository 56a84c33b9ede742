/*
 * Places a transform on one path segment for a given t, along a straight line, a flat curve or a
 * curve with depth. Given too few points, each Translate logs an error and leaves the transform as
 * it is. The straight and flat versions keep the world z and turn the transform itself; the one
 * with depth sets scale and position, and turns only the model parts and colliders of a
 * FishScript.
 */
#include "fishing/paths/translations.h"

#include <algorithm>

#include "fishing/fishes/fish_script.h"
#include "fishing/game_constants.h"
#include "fishing/game_utils.h"
#include "platform/log/logger.h"
#include "platform/physics2d/collider2d.h"

namespace Game::Transilations {

namespace {

const gh::Logger& EngineLog() {
  static const gh::Logger log("Engine");
  return log;
}

// Normalised linear blend from a towards b (along the shorter way round).
gh::Quat Nlerp(const gh::Quat& a, gh::Quat b, float f) {
  f = std::clamp(f, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation. Without the flip, opposite inputs would
  // cancel to length 0 at f = 0.5.
  if (glm::dot(a, b) < 0) b = -b;
  gh::Quat q(a.w + (b.w - a.w) * f, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f,
             a.z + (b.z - a.z) * f);
  float len = glm::length(q);
  return len > 1e-12f ? q / len : b;
}

}  // namespace

gh::Vec3 BezierPoint(const gh::Vec3& s, const gh::Vec3& e, const gh::Vec3& c, float t) {
  float u = 1.0f - t;
  return u * u * s + 2.0f * u * t * c + t * t * e;
}

gh::Vec3 BezierTangent(const gh::Vec3& s, const gh::Vec3& e, const gh::Vec3& c, float t) {
  // The derivative of BezierPoint by t: 2(c - s) at t = 0 and 2(e - c) at t = 1. It isn't
  // normalised, and is zero at the start when c equals s.
  return (2.0f * t - 2.0f) * s + (2.0f - 4.0f * t) * c + 2.0f * t * e;
}

void LinearTranslation::Translate(gh::Transform& transform, float t,
                                  std::span<const gh::Vec3> points) {
  if (points.size() < 2) {
    EngineLog().Error("LinearTranslation except 2 points: (StartPoint, EndedPoint)");
    return;
  }
  const gh::Vec3& s = points[0];
  const gh::Vec3& e = points[1];
  float heading = GameUtils::GetRotation(gh::Vec2(e.x - s.x, e.y - s.y));
  // Turned about z only: the world Euler x and y stay.
  transform.SetPositionAndRotation(
      {s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, transform.position().z},
      gh::math::WithEulerZ(transform.rotation(), heading));
}

void Bezier1Translation::Translate(gh::Transform& transform, float t,
                                   std::span<const gh::Vec3> points) {
  if (points.size() < 3) {
    EngineLog().Error("Bezier1Translation except 3 points: (StartPoint, EndedPoint, CtrlPoint)");
    return;
  }
  gh::Vec3 p = BezierPoint(points[0], points[1], points[2], t);
  gh::Vec3 d = BezierTangent(points[0], points[1], points[2], t);
  transform.SetPositionAndRotation(
      {p.x, p.y, transform.position().z},
      gh::math::WithEulerZ(transform.rotation(), GameUtils::GetRotation(gh::Vec2(d.x, d.y))));
}

float Bezier3Translation::DepthScale(float z) {
  float s = 1;
  // Shrinks by 0.05 per unit beyond DeepZ and grows by 0.1 per unit before it: z = 20 gives 0.5, z
  // = 5 gives 1.5.
  if (z > DeepZ)
    s = 1 - 0.05f * (z - DeepZ);
  else if (z < DeepZ)
    s = 1 + 0.1f * (DeepZ - z);
  if (s > MaxScale)
    s = MaxScale;
  else if (s < MinScale)
    s = MinScale;
  return s;
}

float Bezier3Translation::RemapDepth(float z) {
  // With MaxZ at 800, z = 20 stays 20 while z = 25 jumps to 805; from 70 on the result stays at
  // 850.
  if (z > 20) z = z - 20 + GameConstants::MaxZ;
  if (z > GameConstants::MaxZ + 50) z = GameConstants::MaxZ + 50;
  return z;
}

void Bezier3Translation::Translate(gh::Transform& transform, float t,
                                   std::span<const gh::Vec3> points) {
  if (points.size() < 3) {
    // The text of the flat curve's message, as the scripts' tools expect it.
    EngineLog().Error("Bezier1Translation except 3 points: (StartPoint, EndedPoint, CtrlPoint)");
    return;
  }
  gh::Vec3 p = BezierPoint(points[0], points[1], points[2], t);
  gh::Vec3 tangent = BezierTangent(points[0], points[1], points[2], t);
  float heading = GameUtils::GetRotation(gh::Vec2(tangent.x, tangent.y));
  float z = p.z;
  // Needs the path depth, so it comes before RemapDepth: z = 25 gives 0.25, but the remapped 805
  // would be clamped to MinScale.
  float s = DepthScale(z);
  transform.SetLocalScale({s, s, s});

  if (auto* fish = transform.gameObject().GetComponent<FishScript>()) {
    // The model looks along the part of (-1, -1, 1) across the swimming
    // direction, its up axis along that direction.
    const gh::Vec3 fixed(1, 1, -1);
    // Guards the division when the tangent vanishes. For tangent (2, 0, 0), tt is 4 and
    // `projected` is (1, 0, 0), so the look direction is (0, -1, 1), at right angles to the
    // tangent.
    float tt = glm::dot(tangent, tangent);
    gh::Vec3 projected = tt > 0 ? tangent * (glm::dot(fixed, tangent) / tt) : gh::Vec3(0);
    gh::Quat target = gh::math::LookRotation(projected - fixed, tangent);
    // Below speed scale 8 each call blends 2% of the way to the target, so the model trails the
    // curve; from 8 on the share is t, which completes the turn at the segment's end.
    float f = fish->SpeedScale() >= 8 ? t : 0.02f;
    for (gh::Transform* part : fish->FishModel())
      part->SetRotation(Nlerp(part->rotation(), target, f));
    // The 2D colliders take the flat heading, not the model's 3D rotation.
    for (gh::Collider2D* c : fish->FishColliders()) c->transform().SetEulerZ(heading);
    z = RemapDepth(z);
  }
  transform.SetPosition({p.x, p.y, z});
}

}  // namespace Game::Transilations
