#pragma once
// The aiming guides: a main line from the cue ball to where it will touch
// the first ball or rail, a ring where the cue ball will be at that moment,
// and two short lines from the ring: the target ball's departure and the cue
// ball's rebound. The controller moves them on every aim and colours them by
// whether the aimed ball may be hit first.
//
// The main line's length is its local z scale, so its mesh is one unit long
// from its origin along +z. The ring moves in 0.1 s when the aim changes
// with animation; while it moves the main line is re-aimed at it each frame
// (UpdateRotation), and the cue follows the main line's rotation.
#include "platform/engine/component.h"
#include "platform/math/math.h"
#include "platform/physics3d/physics_types.h"

namespace gh {
class Renderer;
class Transform;
}  // namespace gh

namespace Game::Billiards {

class GuideLinesRender : public gh::Behaviour {
 public:
  static constexpr float AimDuration = 0.1f;

  gh::Transform* guideMainLineTransform = nullptr;
  gh::Transform* guideTargetLineTransform = nullptr;
  gh::Transform* guideBallLineTransform = nullptr;
  gh::Transform* guideRingParentTransform = nullptr;
  gh::Renderer* guideMainLineRender = nullptr;
  gh::Renderer* guideTargetLineRender = nullptr;
  gh::Renderer* guideBallLineRender = nullptr;
  gh::Renderer* guideCueBallRingRender = nullptr;
  float cueBallRingRadius = 0.43f;
  gh::Vec3 updateHitPoint{0};  // kept for templates; not used
  gh::Vec3 targetHitPoint{0};  // kept for templates; not used
  bool animating = false;      // the ring is moving

  // Places the guides at once for an aim from `origin` with first contact `hit`.
  void SetGuide(const gh::Vec3& origin, const gh::RaycastHit& hit);
  // Moves the ring to the new contact in AimDuration; the main line follows
  // through UpdateRotation.
  void UpdateGuide(const gh::Vec3& origin, const gh::RaycastHit& hit);
  // While the ring moves: re-aims the main line at it and returns that
  // rotation; otherwise the main line's rotation as it is.
  gh::Quat UpdateRotation();

  void SetLineForward(const gh::Vec3& targetForward, const gh::Vec3& reboundForward);
  void UpdateLineForward(const gh::Vec3& targetForward, const gh::Vec3& reboundForward);
  void UpdateTargetForward(const gh::Vec3& forward);

  void HitBall();     // departure and rebound lines shown
  void HitSide();     // rebound line only
  void HitNothing();  // neither

  // Colour of the shared materials of all four guides.
  void SetColor(const gh::Color& color);
  void SetVisible(bool visible);

 private:
  // Main line from `origin` toward `target`, ending at the ring's edge.
  gh::Quat AimMainLine(const gh::Vec3& origin, const gh::Vec3& target);
  void RotateTo(gh::Transform* line, const gh::Vec3& forward, bool animate);
};

}  // namespace Game::Billiards
