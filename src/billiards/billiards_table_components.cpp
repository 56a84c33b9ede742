/*
 * Describes to the component registry which JSON fields the balls, ball set, packets, pot triggers
 * and specular updater accept. The fields shared by both kinds of ball are added by one template,
 * and each kind then continues the chain with its own. Sounds and layer masks are read at once
 * through the component's world, whereas the ball material waits until the deferred steps run.
 */
#include "billiards/billiards_table_components.h"

#include "billiards/billiards_balls.h"
#include "billiards/cue_ball.h"
#include "billiards/object_ball.h"
#include "billiards/packet_force.h"
#include "billiards/pot_triggers.h"
#include "billiards/specular_updater.h"
#include "platform/audio/audio_fields.h"
#include "platform/engine/component_registry.h"
#include "platform/physics3d/layer_mask_field.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"

namespace Game::Billiards {

using gh::FieldContext;
using gh::Json;

namespace {

// Takes the type description and returns it, so the caller can go on chaining. A field added here
// becomes available on both CueBall and ObjectBall.
template <class T>
gh::ComponentType<T> AddBallFields(gh::ComponentType<T> type) {
  // The member belongs to BallBase, so its pointer is cast to the concrete type T that this
  // description is for.
  return type.Field("meshRender", static_cast<gh::MeshRenderer * T::*>(&BallBase::meshRender))
      .Custom("hitBallSounds",
              [](T& b, const Json& j, FieldContext&) {
                b.hitBallSounds = gh::ReadAudioClips(b.world(), j);
              })
      .Custom("hitRailSound",
              [](T& b, const Json& j, FieldContext&) {
                b.hitRailSound = gh::ReadAudioClip(b.world(), j);
              })
      .Custom("ballMaterial", [](T& b, const Json& j, FieldContext& c) {
        // The JSON is copied into the deferred step because that step outlives this call. The ball
        // and the context are held by reference and must still exist when it runs.
        c.Defer([&b, j, &c] { b.ballMaterial = gh::ResolveMaterial(j, c); });
      });
}

}  // namespace

void RegisterBilliardsTableComponents(gh::ComponentRegistry& registry) {
  // The masks need custom readers because names have to be looked up in the ball's world; a plain
  // Field would have no special handling for them.
  AddBallFields(registry.Register<CueBall>("CueBall"))
      .Custom("ballLineLayerMask",
              [](CueBall& b, const Json& j, FieldContext&) {
                b.ballLineLayerMask = gh::ReadLayerMask(b.world(), j);
              })
      .Custom("ballsLayerMask",
              [](CueBall& b, const Json& j, FieldContext&) {
                b.ballsLayerMask = gh::ReadLayerMask(b.world(), j);
              })
      .Field("ballInHandIndicator", &CueBall::ballInHandIndicator)
      .Field("ballInHandIndicatorRender", &CueBall::ballInHandIndicatorRender);
  // The ball number is set per object ball in the data; the cue ball has no such field here.
  AddBallFields(registry.Register<ObjectBall>("ObjectBall")).Field("ballId", &ObjectBall::ballId);

  registry.Register<BilliardsBalls>("BilliardsBalls")
      .Field("cueBall", &BilliardsBalls::cueBall)
      .Field("objectBalls", &BilliardsBalls::objectBalls)
      .Field("breakForceBalls", &BilliardsBalls::breakForceBalls)
      .Field("cueBaseOriginPosition", &BilliardsBalls::cueBaseOriginPosition)
      .Field("cueBallPlaceDistanceLimit", &BilliardsBalls::cueBallPlaceDistanceLimit)
      .Field("breakCueBallMaxZ", &BilliardsBalls::breakCueBallMaxZ)
      .Field("cueBallPlaceBounds", &BilliardsBalls::cueBallPlaceBounds);

  registry.Register<PacketForce>("PacketForce")
      .Field("packetId", &PacketForce::packetId)
      .Field("isMiddle", &PacketForce::isMiddle);
  registry.Register<PacketsManager>("PacketsManager").Field("packets", &PacketsManager::packets);
  // Has no fields to read, but must still be registered so that a template can name it.
  registry.Register<PotEventTrigger>("PotEventTrigger");
  registry.Register<PotSoundsTrigger>("PotSoundsTrigger")
      .Custom("potSounds", [](PotSoundsTrigger& t, const Json& j, FieldContext&) {
        // The clips are loaded through the trigger's own world, as for the ball sounds.
        t.potSounds = gh::ReadAudioClips(t.world(), j);
      });
  registry.Register<SpecularUpdater>("SpecularUpdater")
      .Field("lightForward", &SpecularUpdater::lightForward)
      .Field("mainCamera", &SpecularUpdater::mainCamera);
}

}  // namespace Game::Billiards
