#pragma once
// The billiards camera, as the controller drives it. The camera hangs under
// one of four rigs, one per view type. Each frame the rigs turn toward a
// pitch and yaw target, the normal rig follows the cue ball, and the camera
// eases its local position and rotation within its rig. Switching to the
// top view blends the projection from perspective to orthographic, and back
// for the other views, element by element of the two matrices.
//
// The controller (BilliardsGame) owns one of these; its fields are the
// controller's camera fields, set from the controller's template, and the
// per-frame steps run inside the controller's frame with its own steps
// between them.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/math/math.h"

namespace gh {
class Camera;
class Transform;
}  // namespace gh

namespace Game::Billiards {

enum class GameCameraViewType : std::int32_t { Top = 0, Normal = 1, Opponent = 2, Free = 3 };

class BilliardsCamera {
 public:
  // `owner` runs the projection blends as its routines.
  explicit BilliardsCamera(gh::Behaviour& owner) : owner_(owner) {}
  BilliardsCamera(const BilliardsCamera&) = delete;
  BilliardsCamera& operator=(const BilliardsCamera&) = delete;

  gh::Camera* gameCamera = nullptr;
  gh::Transform* cameraTopParent = nullptr;
  gh::Transform* cameraNormalParent = nullptr;
  gh::Transform* cameraOpponentParent = nullptr;
  gh::Transform* cameraFreeViewParent = nullptr;
  GameCameraViewType cameraViewType = GameCameraViewType::Normal;
  gh::Transform* cameraObjTransform = nullptr;
  gh::RoutineHandle camBlendRoutine;
  gh::Mat4 ortho{1};
  gh::Mat4 perspective{1};
  float orthoAspect = 1;
  float camDistance = 10;
  gh::Quat camParentRotation{1, 0, 0, 0};
  float camParentRotateValueX = 40;
  float camParentRotateTargetX = 30;
  float camParentRotateAnimX = 0;
  float camParentRotateValueY = 0;
  float camParentRotateTargetY = 0;
  float camParentRotateAnimY = 0;
  // Kept for templates; the controller does not use them.
  float camParentRotVelY = 0;
  bool camCanRotate = true;
  bool camEasingActive = false;
  float cameraAnimSpeed = 0;
  gh::Vec3 camParentPosVel{0};
  gh::Vec3 camLocalPosVel{0};
  gh::Vec3 camLocalRotVel{0};

  // Script operations.
  void SetCameraViewType(GameCameraViewType type);
  float SetCameraRotateX(float rotateX);
  // Only in the Normal and Free views, and only while the balls move (while
  // they stand, the aim sets the yaw).
  void SetCameraRotateY(float rotateY, bool ballsMoving);
  float SetCameraDistance(float value);
  gh::Vec3 ConvertToScreenPosition(const gh::Vec3& worldPos) const;
  gh::Vec3 ConvertToWorldPosition(const gh::Vec3& screenPos) const;

  // At the controller's start, after the camera is known.
  void CameraMatrixInit();
  void CameraSwitchViewType(GameCameraViewType type, bool resetLocalPosition = false);
  void BlendToMatrix(const gh::Mat4& target, float duration);
  static gh::Mat4 MatrixLerp(const gh::Mat4& from, const gh::Mat4& to, float t);

  // Per-frame steps, in this order, with the controller's steps between.
  void UpdateRigRotation(float dt);
  void UpdateFreeViewPosition();
  // `followCueBall`: all balls stand and the cue ball is not potted; the
  // normal rig then follows `cueBallPosition`, else goes to `cueBallPosOnHit`.
  void UpdateViewMoves(float dt, bool followCueBall, const gh::Vec3& cueBallPosition,
                       const gh::Vec3& cueBallPosOnHit);

 private:
  gh::Routine LerpFromTo(gh::Mat4 src, gh::Mat4 dest, float duration);
  gh::Transform* RigOf(GameCameraViewType type) const;
  void EaseLocal(float dt, const gh::Vec3& position, float positionTime, float rotationTime);

  gh::Behaviour& owner_;
};

}  // namespace Game::Billiards
