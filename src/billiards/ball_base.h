#pragma once
// The behaviour shared by every billiard ball: its rigid body, its visible
// inner mesh (spun by the ball itself, not by the physics engine), its
// standing and potted flags, its contact sounds, and the two ways it moves:
//
// - Local physics: the physics engine moves the ball; once per physics step
//   FixedUpdatePhysics adds speed-dependent damping (0.993 above squared
//   speed 16, 0.99 above 4, 0.96 below, stopping dead under 0.01), an extra
//   downward force and the rolling of the mesh.
// - Server replay: the ball is kinematic and follows the server's key frames
//   (AddMoveState). Between key frames UpdateState runs the server's
//   fixed-step integrator (step ServerWorldStep = 0.02 s) and interpolates
//   within a step; a key frame with a pocket id hands the ball to the physics
//   engine (fake potting), which the controller steers into that pocket.
//
// Fields are public: they are the ball's editor-set values and its replay
// state, read by the controller and by tests.
#include <deque>
#include <optional>
#include <vector>

#include "billiards/ball_move_state_data.h"
#include "billiards/billiards_constants.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/render/material.h"

namespace gh {
class MeshRenderer;
class Rigidbody;
class Transform;
}  // namespace gh

namespace Game::Billiards {

class IBilliardsController;

class BallBase : public gh::Behaviour {
 public:
  static constexpr float BallRadius = BilliardsConstants::BallRadius;
  static constexpr float BallTestRadius = BilliardsConstants::BallTestRadius;

  // Editor-set.
  gh::MeshRenderer* meshRender = nullptr;  // its transform is the inner mesh
  std::vector<gh::AudioClipPtr> hitBallSounds;
  gh::AudioClipPtr hitRailSound;
  gh::MaterialPtr ballMaterial;

  // Cached at first activation.
  gh::Transform* thisTransform = nullptr;
  gh::Rigidbody* thisRigidbody = nullptr;
  gh::Transform* innerMeshTransform = nullptr;

  // Replay state.
  std::deque<BallMoveStateData> _moveStateDatas;
  std::optional<BallMoveStateData> currentMoveState, nextMoveState;
  float moveTime = 0;
  float lastUpdatedTime = 0;
  bool isLocalMoving = false;
  bool isLocalLogic = true;
  gh::Vec3 stateMovePositionLerp{0};
  float stateMoveRotationLerp = 0;
  float stateMoveRotationUpdated = 0;
  float moveStateUpdateTime = 0;
  gh::Vec3 stateMovePosition{0};
  gh::Vec3 stateMoveVelocity{0};
  gh::Vec3 stateMoveAccVelocity{0};
  float stateMoveAccDamping = 0;
  float stateMoveLinearDamping = 0;
  float stateMoveAngularDamping = 0;
  float stateMoveAngular = 0;
  float stateMoveRotation = 0;
  int stateFakePottedPacketId = -1;

  // 0 for the cue ball, the ball's own id for an object ball.
  virtual int BallId() const { return -1; }

  bool BallIsStanding() const { return _ballIsStanding; }
  // On a change: OnThisStand when it became true, OnThisStartMove when false.
  void SetBallIsStanding(bool standing);
  bool BallIsPotted() const { return _ballIsPotted; }

  // At `position`, unrotated, at rest and asleep, not potted, active, frozen
  // in Y at that height.
  void ResetWithPosition(const gh::Vec3& position);
  // A pocket lets the ball drop: its freeze on Y goes, and the height of the
  // table plane it leaves is kept. While released the ball never rises above
  // that plane, so a ball bouncing in a pocket cannot leave it through the air.
  void ReleaseFromTablePlane();
  // Back on the table plane: frozen in Y at the kept height, no vertical speed.
  void ReturnToTablePlane();
  bool OnTablePlane() const;
  float TableHeight() const { return _tableHeight; }
  void SetBallKinematic(bool kinematic);
  virtual void PrePot();
  virtual void OnPot();
  void SetBallMaterial(gh::MaterialPtr material);

  virtual bool CheckStop();
  virtual void FixedUpdatePhysics();
  virtual void OnThisStand();
  virtual void OnThisStartMove() {}

  // Nothing while standing; else with the body's velocity (and position).
  void PlayHitBallSound();
  void PlayHitRailSound();
  void PlayHitBallSound(const gh::Vec3& velocity);
  void PlayHitRailSound(const gh::Vec3& velocity, const gh::Vec3& position);

  // Appends a key frame; the server's 2D (x, y) is world (x, 0, z).
  void AddMoveState(float time, float posX, float posY, float velX, float velY, float angular,
                    float rotation, float linearDamping, float angularDamping, float accX,
                    float accY, float accDamping, int packetId, bool hitBall, bool hitRail);
  // Prepares a shot: local physics when `enable`, key frame replay otherwise.
  // Queued key frames stay.
  void ResetMoveState(bool enable);

  // Ends the ball's part of a shot at once: no key frames left, no pocket
  // steering, at rest, standing.
  virtual void StopMoving();

  virtual void UpdateState(float dt);
  void NextState();
  void CalculateMoveState(const BallMoveStateData& target, float dt);
  void SyncMoveState();
  void ResetBallWithMoveState(const BallMoveStateData& state);
  void FakePotted(const BallMoveStateData& state);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 protected:
  IBilliardsController* Controller() const;
  void ApplyBallMaterial();
  // A released ball that rose above the table plane goes back down onto it.
  void KeepBelowTablePlane();
  // The sound tag of this ball's rail sounds: its object's identity.
  int SoundTag() const;

  bool _ballIsStanding = true;
  bool _ballIsPotted = false;
  float _tableHeight = 0;  // centre height of the ball on the table plane
};

}  // namespace Game::Billiards
