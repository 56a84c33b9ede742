#pragma once
// The ball the player strikes. On top of BallBase: the aim prediction that
// feeds the guide lines (first contact with a ball or rail, the target's
// departure direction, the cue ball's rebound), spin, ball in hand, the
// strike, and the local shot logic that makes the first contact follow the
// prediction exactly: when the cue ball reaches the predicted contact, the
// target and the cue ball get the predicted velocities, and a first rail
// contact puts the cue ball on the predicted rebound. After the first
// contact the physics engine takes over, with follow or draw added here.
#include <cstdint>

#include "billiards/ball_base.h"
#include "billiards/cue_state.h"
#include "platform/engine/object.h"
#include "platform/physics3d/physics_types.h"

namespace gh {
class GameObject;
}

namespace Game::Billiards {

class CueBall : public BallBase {
 public:
  // Editor-set.
  std::uint32_t ballLineLayerMask =
      gh::kDefaultRaycastLayers;                             // balls and rails: the aim prediction
  std::uint32_t ballsLayerMask = gh::kDefaultRaycastLayers;  // balls: the strike's cast
  gh::GameObject* ballInHandIndicator = nullptr;
  gh::MeshRenderer* ballInHandIndicatorRender = nullptr;

  // Shot state.
  bool checkFixedUpdateBallTouch = false;  // a predicted first ball contact is pending
  bool firstBallTouched = false;
  gh::Vec3 aimReboundForward{0};  // departure of the target: reversed contact normal
  gh::Vec3 lastTargetVector{0};   // that direction after side-spin deflection
  gh::Vec3 cueBallPosOnHit{0};
  gh::Vec3 cueBallHitVector{0};  // aim at the strike: direction of follow and draw
  float velocityOnHit = 0;       // decays each step like the real speed
  float angleOnHit = 0;          // degrees between aim and reversed contact normal
  float cueBallToAimColRingDistanceOnHit = 0;
  float spinRotationY = 0;  // visual spin about the vertical axis, degrees per step
  gh::ObjectRef<gh::GameObject> firstTargetBallToHit;
  gh::Vec3 cueBallReboundVector{0};
  bool collidedWithSide = false;  // the predicted first contact has been applied
  bool spinApply = false;         // follow or draw is being applied
  gh::Vec2 spinPos{0};            // x side spin, y follow (> 0) or draw (< 0)
  gh::Vec2 spinValues{0};         // spin copied at the strike; y decays
  gh::Vec3 aimForward{0, 0, 1};
  gh::Vec3 aimColRingPosVec{0};    // predicted centre at first contact, at the strike
  gh::Vec3 guideColRingPosVec{0};  // the same, as of the last aim prediction
  gh::RaycastHit lineHit;
  CueState cueState = CueState::Normal;

  int BallId() const override { return 0; }

  bool BallInHand() const { return _ballInHand; }
  void SetBallInHand(bool inHand);
  void Reset() {}
  void PickUp(bool posInvalid);
  void MoveTo(const gh::Vec3& position, bool posInvalid);
  void PutDown();
  void SetBallInHandPosInvalid(bool invalid);

  // Aims `rotateY` degrees about the vertical axis from +z, then predicts.
  bool SetAim(float rotateY, gh::Vec3& aimForwardOut, gh::RaycastHit& hit,
              gh::Vec3& cueReboundForward, gh::Vec3& hitBallForward);
  // The aim prediction; false when the aim hits nothing within 100 units.
  bool UpdateAim(gh::RaycastHit& hit, gh::Vec3& cueReboundForward, gh::Vec3& hitBallForward);
  void SetSpin(float x, float y, gh::Vec3& hitBallForward);
  void CueHit(float power, CueState state);

  bool CheckStop() override;
  void StopMoving() override;
  void FixedUpdatePhysics() override;
  void OnPot() override;
  void OnCollisionEnter(const gh::Collision& collision) override;

  // Holds the ball kinematic for a moment after a break's first contact.
  void DelayRebound();
  void SetKinematicAndRebound();

  bool delayRebounding() const { return _delayRebouding; }

 private:
  bool _ballInHand = false;
  bool _delayRebouding = false;
};

}  // namespace Game::Billiards
