#pragma once
// The cue stick. It flies in to the cue ball when aiming starts and out when
// the strike is done (or the ball is picked up), follows the aim, shows the
// power as a pull-back and the spin as a side and height offset, tilts up to
// clear what lies behind the cue ball, and keeps its shadow under it.
//
// The rig: `originParentTransform` sits at the cue ball and turns with the
// aim; `cueTransform` under it holds the cue, its local position showing
// power (z) and spin (x, y); `cueMeshTransform` is the visible cue, moved
// between the holder and `outSideParentTransform` (a rig at the edge of the
// play area) for the fly-in and fly-out. All motion over time is tweens.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/math/math.h"
#include "platform/physics3d/physics_types.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace gh {
class MeshFilter;
class Renderer;
class Transform;
}  // namespace gh

namespace Game::Billiards {

class Cue : public gh::Behaviour {
 public:
  static inline const gh::Vec3 CUEBALL_START_POS{0, 0, -13.25f};
  static inline const gh::Vec3 CUEBALL_ANIM_OUT_POS{0, 0, 6};

  gh::Transform* originParentTransform = nullptr;
  gh::Transform* outSideParentTransform = nullptr;
  gh::Transform* cueTransform = nullptr;
  gh::Transform* cueMeshTransform = nullptr;
  gh::Transform* shadowTransform = nullptr;
  gh::MeshFilter* filter = nullptr;
  gh::Renderer* render = nullptr;
  gh::MeshPtr cueMesh;
  gh::MaterialPtr cueMaterial;
  std::uint32_t cueTestLayerMask = 0;
  std::uint32_t tableSideLayerMask = 0;
  std::uint32_t boundingBoxLayerMask = 0;
  bool isAimingForHit = false;
  gh::RaycastHit lineHit;
  gh::Vec3 lineHitOffset{0, 0.5f, 0};
  float cueRotateTargetX = 0;
  float cueRotateValueX = 0;
  float cueRotateAnimX = 0;
  float powerValue = 0;
  float spinXValue = 0;

  void SetStyle(gh::MeshPtr mesh, gh::MaterialPtr material);
  void Reset();
  // Fly-in to the cue ball at `position`.
  void AimToPosition(const gh::Vec3& position);
  // Fly-out; the cue object goes inactive when it has left.
  void CancelAimOut();
  void AimToRotation(const gh::Quat& rotation);
  // Pull-back for power 0..1: holder z from -0.6 to -4.1; at once when
  // animDuration is not above 0.
  void SetPower(float power, float animDuration = 0.2f);
  void SetSpin(float x, float y);
  // The strike: forward in `duration`, a short recoil, then the fly-out.
  void CueHit(float duration);

  void OnEnable() override;
  void Update() override;

 private:
  void ApplyStyle();
  // Fly point behind `position` along the rig's forward axis.
  bool FlyPoint(const gh::Vec3& position, gh::Vec3& point);
  // A tween of one local axis of `target` (0 = x, 2 = z), so that tweens of
  // the other axes can run at the same time.
  void TweenLocalAxis(gh::Transform& target, int axis, float to, float duration);
};

}  // namespace Game::Billiards
