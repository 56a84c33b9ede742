/*
 * Shows the table through one camera that hangs on a different rig for each view. The setters
 * mostly store targets; UpdateRigRotation eases the rig angles towards them, and
 * UpdateFreeViewPosition and UpdateViewMoves build positions from the eased angles. A view switch
 * also blends the projection between two stored matrices in a routine and changes the ambient
 * colour. CameraMatrixInit has to run before the first switch, since it fills in both matrices.
 */
#include "billiards/billiards_camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "billiards/billiards_constants.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/math/smoothing.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"

namespace Game::Billiards {

using gh::Vec3;
namespace math = gh::math;

// Asking for the current view does nothing, so the projection blend is not restarted. Without a
// camera the type is still stored.
void BilliardsCamera::SetCameraViewType(GameCameraViewType type) {
  if (type == cameraViewType) return;
  if (gameCamera) CameraSwitchViewType(type, false);
  cameraViewType = type;
}

// Returns the angle actually accepted, so a caller passing 85 learns that it became 70. Only the
// target changes here; UpdateRigRotation moves the rig.
float BilliardsCamera::SetCameraRotateX(float rotateX) {
  camParentRotateTargetX = math::Clamp(rotateX, 10, 70);
  return camParentRotateTargetX;
}

void BilliardsCamera::SetCameraRotateY(float rotateY, bool ballsMoving) {
  if (cameraViewType != GameCameraViewType::Normal && cameraViewType != GameCameraViewType::Free)
    return;
  if (!ballsMoving) return;
  camParentRotateTargetY = rotateY;
}

float BilliardsCamera::SetCameraDistance(float value) {
  camDistance = math::Clamp(value, 10, 45);
  return camDistance;
}

Vec3 BilliardsCamera::ConvertToScreenPosition(const Vec3& worldPos) const {
  return gameCamera ? gameCamera->WorldToScreenPoint(worldPos) : Vec3(0);
}

Vec3 BilliardsCamera::ConvertToWorldPosition(const Vec3& screenPos) const {
  return gameCamera ? gameCamera->ScreenToWorldPoint(screenPos) : Vec3(0);
}

void BilliardsCamera::CameraMatrixInit() {
  if (!gameCamera) return;
  // Takes whatever projection the camera has now as the perspective one, so this must run before a
  // blend towards the top view has begun.
  perspective = gameCamera->projectionMatrix();
  const gh::ScreenInfo& screen = owner_.world().application().screen;
  // The view is 40 units high and its width follows the screen: 1920 by 1080 gives an aspect of
  // 1.78 and a half-width of about 35.6. A height of zero falls back to a square view instead of
  // dividing by it.
  orthoAspect = screen.height > 0
                    ? static_cast<float>(screen.width) / static_cast<float>(screen.height)
                    : 1.0f;
  ortho = glm::ortho(-20 * orthoAspect, 20 * orthoAspect, -20.0f, 20.0f, 5.0f, 1000.0f);
}

gh::Transform* BilliardsCamera::RigOf(GameCameraViewType type) const {
  switch (type) {
    case GameCameraViewType::Top:
      return cameraTopParent;
    case GameCameraViewType::Normal:
      return cameraNormalParent;
    case GameCameraViewType::Opponent:
      return cameraOpponentParent;
    case GameCameraViewType::Free:
      return cameraFreeViewParent;
  }
  return nullptr;
}

// Unhandled types return before anything changes, so rig, projection and ambient colour stay
// matched.
void BilliardsCamera::CameraSwitchViewType(GameCameraViewType type, bool resetLocalPosition) {
  const bool top = type == GameCameraViewType::Top;
  if (!top && type != GameCameraViewType::Normal && type != GameCameraViewType::Opponent &&
      type != GameCameraViewType::Free)
    return;
  if (cameraObjTransform) {
    // A view whose rig is missing keeps the camera where it hangs.
    if (gh::Transform* rig = RigOf(type)) cameraObjTransform->SetParent(rig, true);
    // Jumps straight to the rig's origin. SetCameraViewType passes false and leaves
    // UpdateViewMoves to ease the camera into place.
    if (resetLocalPosition) cameraObjTransform->SetLocalPosition(Vec3(0));
  }
  gh::RenderSettings& settings = gh::RenderSettings::Of(owner_.world());
  if (top) {
    BlendToMatrix(ortho, 0.5f);
    settings.ambientEquatorColor = BilliardsConstants::CamTopAmbientColor;
  } else {
    BlendToMatrix(perspective, 5.0f);
    settings.ambientEquatorColor = BilliardsConstants::CamNormalAmbientColor;
  }
}

// The old routine is stopped first, or two would write the projection in the same frames. The new
// blend starts from the matrix now in use, so interrupting one half way causes no jump.
void BilliardsCamera::BlendToMatrix(const gh::Mat4& target, float duration) {
  if (camBlendRoutine.valid()) owner_.StopRoutine(camBlendRoutine);
  camBlendRoutine = {};
  if (!gameCamera) return;
  camBlendRoutine =
      owner_.StartRoutine(LerpFromTo(gameCamera->projectionMatrix(), target, duration));
}

// The matrices are taken by value because the routine outlives the call that started it;
// references to the caller's temporaries would dangle after the first co_await.
gh::Routine BilliardsCamera::LerpFromTo(gh::Mat4 src, gh::Mat4 dest, float duration) {
  const gh::Time& time = owner_.world().time();
  const double start = time.time;
  while (time.time - start < duration) {
    if (gameCamera)
      gameCamera->SetProjectionMatrix(
          MatrixLerp(src, dest, static_cast<float>(time.time - start) / duration));
    co_await gh::NextFrame{};
  }
  // The loop ends before its factor reaches 1, so the exact target is written here. A duration of
  // zero skips the loop, and with it the division.
  if (gameCamera) gameCamera->SetProjectionMatrix(dest);
}

// Blends the sixteen elements one by one. The indices are column first, as glm stores them.
gh::Mat4 BilliardsCamera::MatrixLerp(const gh::Mat4& from, const gh::Mat4& to, float t) {
  t = math::Clamp01(t);
  gh::Mat4 out;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      out[column][row] = from[column][row] + (to[column][row] - from[column][row]) * t;
  return out;
}

// Each eased value has its own velocity field, kept between calls, and sharing one would mix their
// motions. Yaw has no limit and uses the angle variant; pitch stays within 10 to 70 and cannot
// wrap.
void BilliardsCamera::UpdateRigRotation(float dt) {
  camParentRotateValueY = math::SmoothDampAngle(camParentRotateValueY, camParentRotateTargetY,
                                                camParentRotateAnimY, 0.05f, dt);
  // Repeats the limit of SetCameraRotateX for a target that did not come through it, such as the
  // field's starting value.
  camParentRotateTargetX = math::Clamp(camParentRotateTargetX, 10, 70);
  camParentRotateValueX = math::SmoothDamp(camParentRotateValueX, camParentRotateTargetX,
                                           camParentRotateAnimX, 0.2f, dt);
  camParentRotation = math::Euler(camParentRotateValueX, camParentRotateValueY, 0);
  // Both rigs turn whichever view is active, so a switch between them finds the new one already at
  // the right angle.
  if (cameraNormalParent) cameraNormalParent->SetRotation(camParentRotation);
  if (cameraFreeViewParent) cameraFreeViewParent->SetRotation(camParentRotation);
}

// Slides the rig along z as the yaw turns: 0 degrees gives -20, 90 gives 0, 180 gives 20, and by
// 270 it is back at 0. It reads the eased yaw, so it belongs after UpdateRigRotation.
void BilliardsCamera::UpdateFreeViewPosition() {
  if (!cameraFreeViewParent) return;
  const float p = math::PingPong(camParentRotateValueY, 180);
  Vec3 position = cameraFreeViewParent->position();
  position.z = (p - 90) / 4.5f;
  cameraFreeViewParent->SetPosition(position);
}

// Needs a non-null cameraObjTransform, which UpdateViewMoves checks. The velocity fields are
// shared by all views, so movement carries over a switch.
void BilliardsCamera::EaseLocal(float dt, const Vec3& position, float positionTime,
                                float rotationTime) {
  gh::Transform& camera = *cameraObjTransform;
  camera.SetLocalPosition(
      math::SmoothDamp(camera.localPosition(), position, camLocalPosVel, positionTime, dt));
  camera.SetLocalEulerAngles(
      math::SmoothDampAngles(camera.localEulerAngles(), Vec3(0), camLocalRotVel, rotationTime, dt));
}

void BilliardsCamera::UpdateViewMoves(float dt, bool followCueBall, const Vec3& cueBallPosition,
                                      const Vec3& cueBallPosOnHit) {
  if (!cameraObjTransform) return;
  gh::Transform& camera = *cameraObjTransform;
  switch (cameraViewType) {
    case GameCameraViewType::Top:
      EaseLocal(dt, Vec3(0), 0.3f, 0.2f);
      break;
    case GameCameraViewType::Normal: {
      // A steeper pitch moves the camera further back: at distance 20, pitch 24 gives z -30 and
      // pitch 60 gives -45. A NaN must be kept out because the smoothing feeds on its own last
      // position and velocity and would never recover.
      if (!std::isnan(camDistance) && !std::isnan(camParentRotateValueX))
        camera.SetLocalPosition(math::SmoothDamp(
            camera.localPosition(), {0, 2, camParentRotateValueX / -2.4f - camDistance},
            camLocalPosVel, 0.3f, dt));
      camera.SetLocalEulerAngles(
          math::SmoothDampAngles(camera.localEulerAngles(), Vec3(0), camLocalRotVel, 0.3f, dt));
      if (cameraNormalParent) {
        // The rig either trails the moving cue ball or holds at the hit position supplied by the
        // caller.
        const Vec3 target = followCueBall ? cueBallPosition : cueBallPosOnHit;
        cameraNormalParent->SetPosition(
            math::SmoothDamp(cameraNormalParent->position(), target, camParentPosVel, 0.3f, dt));
      }
      break;
    }
    case GameCameraViewType::Opponent:
      EaseLocal(dt, Vec3(0), 0.3f, 0.3f);
      break;
    case GameCameraViewType::Free:
      // Unlike the normal view, the distance does not depend on pitch, and the rig's own position
      // is left to UpdateFreeViewPosition.
      EaseLocal(dt, {0, 2, -camDistance}, 0.3f, 0.4f);
      break;
  }
}

}  // namespace Game::Billiards
