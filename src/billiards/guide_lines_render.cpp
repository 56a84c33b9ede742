/*
 * Draws the aiming guides for a predicted contact, either at once or over a short animation.
 * SetGuide places the main line and the ring directly, while UpdateGuide moves only the line's
 * start and tweens the ring; UpdateRotation then has to be called each frame to aim and stretch
 * the line toward the moving ring. The animating flag links the two and is cleared by SetGuide or
 * by the tween's end. Line directions, visibility and colour are set separately.
 */
#include "billiards/guide_lines_render.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/renderer.h"

namespace Game::Billiards {
namespace {

using gh::Quat;
using gh::Vec3;

// Touches the renderer only on a change, as repeated aiming can ask for the same state again; a
// null renderer is passed over.
void Show(gh::Renderer* renderer, bool shown) {
  if (renderer && renderer->enabled() != shown) renderer->SetEnabled(shown);
}

// The cue ball's centre at contact: a ball radius out from the surface hit.
Vec3 ContactCentre(const gh::RaycastHit& hit) {
  return hit.point + 0.5f * hit.normal;
}

}  // namespace

Quat GuideLinesRender::AimMainLine(const Vec3& origin, const Vec3& target) {
  if (!guideMainLineTransform) return gh::math::kIdentity;
  gh::Transform& line = *guideMainLineTransform;
  const Vec3 toTarget = target - origin;
  line.SetPosition(origin);
  line.SetRotation(gh::math::LookRotation(gh::math::Normalized(toTarget)));
  Vec3 scale = line.localScale();
  // The line stops at the ring's edge: a ring 10 away gives a length of 9.57 with the default
  // radius.
  scale.z = glm::length(toTarget) - cueBallRingRadius;
  line.SetLocalScale(scale);
  return line.rotation();
}

void GuideLinesRender::SetGuide(const Vec3& origin, const gh::RaycastHit& hit) {
  // A ring move still running would carry the ring away from the position set below.
  if (guideRingParentTransform) world().tweens().Kill(guideRingParentTransform);
  animating = false;
  const Vec3 centre = ContactCentre(hit);
  if (guideMainLineTransform) {
    gh::Transform& line = *guideMainLineTransform;
    line.SetPosition(origin);
    line.SetRotation(gh::math::LookRotation(gh::math::Normalized(centre - origin)));
    Vec3 scale = line.localScale();
    scale.z = hit.distance - cueBallRingRadius;
    line.SetLocalScale(scale);
  }
  if (guideRingParentTransform) guideRingParentTransform->SetPosition(centre);
}

void GuideLinesRender::UpdateGuide(const Vec3& origin, const gh::RaycastHit& hit) {
  if (guideRingParentTransform) world().tweens().Kill(guideRingParentTransform);
  animating = true;
  if (guideMainLineTransform) guideMainLineTransform->SetPosition(origin);
  // Without a ring no tween runs to clear the flag, so it is cleared here.
  if (!guideRingParentTransform) {
    animating = false;
    return;
  }
  // The tween may finish after this component is gone, so the callback holds a checked reference
  // instead of using this directly.
  gh::ObjectRef<GuideLinesRender> self(this);
  world()
      .tweens()
      .Move(*guideRingParentTransform, ContactCentre(hit), AimDuration)
      .OnComplete([self] {
        if (self) self->animating = false;
      });
}

Quat GuideLinesRender::UpdateRotation() {
  if (animating && guideMainLineTransform && guideRingParentTransform)
    return AimMainLine(guideMainLineTransform->position(), guideRingParentTransform->position());
  return guideMainLineTransform ? guideMainLineTransform->rotation() : gh::math::kIdentity;
}

void GuideLinesRender::RotateTo(gh::Transform* line, const Vec3& forward, bool animate) {
  if (!line) return;
  const Quat rotation = gh::math::LookRotation(forward);
  if (animate) {
    world().tweens().Rotate(*line, gh::math::EulerAngles(rotation), AimDuration);
  } else {
    // A turn still running would undo this one.
    world().tweens().Kill(line);
    line->SetRotation(rotation);
  }
}

void GuideLinesRender::SetLineForward(const Vec3& targetForward, const Vec3& reboundForward) {
  RotateTo(guideBallLineTransform, reboundForward, false);
  RotateTo(guideTargetLineTransform, targetForward, false);
}

void GuideLinesRender::UpdateLineForward(const Vec3& targetForward, const Vec3& reboundForward) {
  RotateTo(guideBallLineTransform, reboundForward, true);
  RotateTo(guideTargetLineTransform, targetForward, true);
}

void GuideLinesRender::UpdateTargetForward(const Vec3& forward) {
  RotateTo(guideTargetLineTransform, forward, true);
}

void GuideLinesRender::HitBall() {
  Show(guideTargetLineRender, true);
  Show(guideBallLineRender, true);
}

// There is no target ball to depart, so its line goes while the cue ball's rebound stays.
void GuideLinesRender::HitSide() {
  Show(guideTargetLineRender, false);
  Show(guideBallLineRender, true);
}

void GuideLinesRender::HitNothing() {
  Show(guideTargetLineRender, false);
  Show(guideBallLineRender, false);
}

void GuideLinesRender::SetColor(const gh::Color& color) {
  for (gh::Renderer* renderer :
       {guideBallLineRender, guideTargetLineRender, guideMainLineRender, guideCueBallRingRender})
    if (renderer)
      if (gh::MaterialPtr material = renderer->sharedMaterial()) material->SetColor(color);
}

void GuideLinesRender::SetVisible(bool visible) {
  if (gameObject().activeSelf() != visible) gameObject().SetActive(visible);
}

}  // namespace Game::Billiards
