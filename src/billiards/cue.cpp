/*
 * Moves the cue through a shot with tweens and adjusts its tilt and shadow every frame.
 * AimToPosition starts the fly-in and sets isAimingForHit, which lets Update work; CueHit chains
 * strike, recoil and CancelAimOut, whose last step clears the flag and deactivates the object.
 * Both flights hand the visible mesh from one parent to another and then tween its local pose. The
 * ray casts share `lineHit`, so its content is valid only right after a successful cast.
 */
#include "billiards/cue.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/math/smoothing.h"
#include "platform/physics3d/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;

// A cast "from p - 100 f along f, 100 units" looks back from far behind the
// cue ball toward it; the first thing met is the edge of the play area.
constexpr float kFlyCastLength = 100;
// Greatest distance from CUEBALL_START_POS at which the fly-out may end when no play area edge was
// found.
constexpr float kOutRadius = 32;

// Re-parents `child` under `parent` with zero local pose.
void AttachAtOrigin(gh::Transform& child, gh::Transform& parent) {
  child.SetParent(&parent, false);
  child.SetLocalPosition(Vec3(0));
  child.SetLocalRotation(gh::math::kIdentity);
}

}  // namespace

void Cue::SetStyle(gh::MeshPtr mesh, gh::MaterialPtr material) {
  cueMesh = std::move(mesh);
  cueMaterial = std::move(material);
  ApplyStyle();
}

void Cue::ApplyStyle() {
  // A null mesh or material is skipped, so the renderer keeps showing what it had.
  if (filter && cueMesh) filter->SetSharedMesh(cueMesh);
  if (render && cueMaterial) render->SetSharedMaterial(cueMaterial);
}

void Cue::OnEnable() {
  ApplyStyle();
}

void Cue::Reset() {
  gameObject().SetActive(false);
  isAimingForHit = false;
  powerValue = 0;
  spinXValue = 0;
}

// On a hit the point is moved one unit to the rig's right. On a miss the result is the start of
// the ray, 100 units behind `position`, and false tells the caller that it is only a fallback.
bool Cue::FlyPoint(const Vec3& position, Vec3& point) {
  const Vec3 forward = originParentTransform->forward();
  if (gh::PhysicsWorld::Of(world()).Raycast(position - kFlyCastLength * forward, forward, lineHit,
                                            kFlyCastLength, boundingBoxLayerMask)) {
    point = lineHit.point + originParentTransform->right();
    return true;
  }
  point = position - kFlyCastLength * forward;
  return false;
}

void Cue::AimToPosition(const Vec3& position) {
  if (!originParentTransform || !outSideParentTransform || !cueTransform || !cueMeshTransform)
    return;
  originParentTransform->SetPosition(position);
  Vec3 fly;
  FlyPoint(position, fly);
  outSideParentTransform->SetPosition(fly);
  outSideParentTransform->LookAt(position);

  gh::Transform& mesh = *cueMeshTransform;
  // A mesh not yet under the outside rig is first put at that rig's origin, which makes it the
  // start of the flight. It then goes under the holder with its world pose kept, so the tween to
  // zero local pose is seen as the cue flying in.
  if (mesh.parent() != outSideParentTransform) AttachAtOrigin(mesh, *outSideParentTransform);
  mesh.SetParent(cueTransform, true);
  auto& tweens = world().tweens();
  // Ends an earlier flight first. A fly-out left running would pull the mesh away again and
  // deactivate the object when it completed.
  tweens.Kill(&mesh);
  gameObject().SetActive(true);
  isAimingForHit = true;
  tweens.LocalMove(mesh, Vec3(0), 0.3f);
  tweens.LocalRotate(mesh, Vec3(0), 0.15f);
}

void Cue::CancelAimOut() {
  if (!originParentTransform || !outSideParentTransform || !cueTransform || !cueMeshTransform)
    return;
  const Vec3 p = originParentTransform->position();
  Vec3 fly;
  // Only the fallback point is limited. With the ball at CUEBALL_START_POS and the aim along +z,
  // it is (0, 0, -113.25), 100 units from the start, and is pulled in to (0, 0, -45.25).
  if (!FlyPoint(p, fly)) {
    const Vec3 fromStart = fly - CUEBALL_START_POS;
    if (glm::length(fromStart) > kOutRadius)
      fly = CUEBALL_START_POS + gh::math::Normalized(fromStart) * kOutRadius;
  }
  outSideParentTransform->SetPosition(fly);
  outSideParentTransform->LookAt(p);

  gh::Transform& mesh = *cueMeshTransform;
  // The reverse hand-over: the mesh starts from the holder and ends in the outside rig's space, so
  // its target is a local position there.
  if (mesh.parent() != cueTransform) AttachAtOrigin(mesh, *cueTransform);
  mesh.SetParent(outSideParentTransform, true);
  auto& tweens = world().tweens();
  tweens.Kill(&mesh);
  // The completion may run after the cue is gone, so it holds a checked reference instead of
  // `this`.
  gh::ObjectRef<Cue> self(this);
  tweens.LocalMove(mesh, CUEBALL_ANIM_OUT_POS, 0.4f).OnComplete([self] {
    if (!self) return;
    self->isAimingForHit = false;
    self->gameObject().SetActive(false);
  });
  // Starts 0.1 late and lasts 0.3, so it ends together with the 0.4 move.
  tweens.LocalRotate(mesh, Vec3(0), 0.3f).SetDelay(0.1f);
}

void Cue::AimToRotation(const gh::Quat& rotation) {
  if (originParentTransform) originParentTransform->SetLocalRotation(rotation);
}

void Cue::TweenLocalAxis(gh::Transform& target, int axis, float to, float duration) {
  // The raw transform pointer is used only after the owner reference proves its object still
  // exists.
  gh::ObjectRef<gh::GameObject> owner(target.gameObject());
  gh::Transform* raw = &target;
  world()
      .tweens()
      .To([owner, raw, axis] { return owner ? raw->localPosition()[axis] : 0.0f; },
          [owner, raw, axis](float value) {
            if (!owner) return;
            // The position is read afresh at each step and one axis replaced, so changes made to
            // the other axes in the meantime survive.
            Vec3 p = raw->localPosition();
            p[axis] = value;
            raw->SetLocalPosition(p);
          },
          to, duration)
      .SetTarget(raw);
}

void Cue::SetPower(float power, float animDuration) {
  powerValue = power;
  if (!cueTransform) return;
  // Even at zero power the holder stays 0.6 behind the ball; power 0.5 gives -2.35.
  const float z = -(3.5f * power + 0.6f);
  if (animDuration > 0) {
    TweenLocalAxis(*cueTransform, 2, z, animDuration);
  } else {
    Vec3 p = cueTransform->localPosition();
    p.z = z;
    cueTransform->SetLocalPosition(p);
  }
}

void Cue::SetSpin(float x, float y) {
  spinXValue = x;
  if (cueTransform) {
    // Only x and y: a power pull-back may be moving z at the same time.
    TweenLocalAxis(*cueTransform, 0, -0.2f * x, 0.1f);
    TweenLocalAxis(*cueTransform, 1, 0.2f * y, 0.1f);
  }
  if (shadowTransform) TweenLocalAxis(*shadowTransform, 0, -0.2f * x, 0.1f);
}

void Cue::CueHit(float duration) {
  if (!cueTransform) return;
  gh::Transform& holder = *cueTransform;
  // Taken before the strike so that both moves keep the x and y offsets of the spin. Only z
  // changes: to 0 at contact, then back to -0.6, the resting place for zero power.
  const Vec3 p = holder.localPosition();
  auto& tweens = world().tweens();
  gh::ObjectRef<Cue> self(this);
  tweens.LocalMove(holder, {p.x, p.y, 0}, duration)
      .SetEase(gh::Ease::OutQuad)
      .OnComplete([self, p] {
        if (!self || !self->cueTransform) return;
        self->world()
            .tweens()
            .LocalMove(*self->cueTransform, {p.x, p.y, -0.6f}, 0.05f)
            .OnComplete([self] {
              if (self) self->CancelAimOut();
            });
      });
}

void Cue::Update() {
  if (!isAimingForHit || !originParentTransform) return;
  gh::PhysicsWorld& physics = gh::PhysicsWorld::Of(world());
  const Vec3 o = originParentTransform->position();
  const Vec3 back = -originParentTransform->forward();

  // The hit point is raised by lineHitOffset before the angle is measured. A point 5 units
  // straight back with the default offset of 0.5 gives about 5.7 degrees. When nothing is hit, the
  // previous target angle stays.
  if (physics.SphereCast(o, 0.11f, back, lineHit, 100, cueTestLayerMask))
    cueRotateTargetX =
        gh::math::Clamp(gh::math::Angle(back, lineHit.point + lineHitOffset - o), 0, 20);
  // cueRotateAnimX carries the turning speed from frame to frame, so it must not be reset between
  // calls.
  cueRotateValueX = gh::math::SmoothDampAngle(cueRotateValueX, cueRotateTargetX, cueRotateAnimX,
                                              0.07f, world().time().deltaTime);
  if (cueTransform) {
    Vec3 angles = cueTransform->localEulerAngles();
    angles.x = cueRotateValueX;
    cueTransform->SetLocalEulerAngles(angles);
  }

  if (shadowTransform) {
    const float meshDistance =
        cueMeshTransform ? glm::distance(o, cueMeshTransform->position()) : 0.0f;
    shadowTransform->SetLocalPosition(
        {spinXValue, shadowTransform->localPosition().y, -3.5f * powerValue - meshDistance});
    // Reuses `lineHit`, so it has to come after the tilt has been worked out.
    if (physics.Raycast(o, back, lineHit, 100, tableSideLayerMask)) {
      Vec3 scale = shadowTransform->localScale();
      // A side 10 units away gives a scale of 11, and one 25 away is capped at 21.8. Without a hit
      // the last scale stays.
      scale.z = gh::math::Clamp(lineHit.distance + 1, 1, 21.8f);
      shadowTransform->SetLocalScale(scale);
    }
  }
}

}  // namespace Game::Billiards
