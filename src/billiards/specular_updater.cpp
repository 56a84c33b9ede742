/*
 * Finds a camera once at start, then each frame sets this object's rotation to the midpoint
 * between facing the camera and a fixed light rotation.
 */
#include "billiards/specular_updater.h"

#include "billiards/billiards_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"

namespace Game::Billiards {

void SpecularUpdater::Start() {
  gh::GameObject* named = world().Find("Main Camera");
  mainCamera = named ? named->GetComponent<gh::Camera>() : nullptr;
  if (!mainCamera)
    if (IBilliardsController* controller = IBilliardsController::Of(world()))
      mainCamera = controller->GameCamera();
  camera_ = mainCamera;
  // Negated so that it faces against the light's direction. Computed once, so a later change to
  // lightForward has no effect.
  lightBaseQuaternion = gh::math::LookRotation(-lightForward, gh::math::kUp);
}

void SpecularUpdater::Update() {
  gh::Camera* camera = camera_.Get();
  if (!camera) return;
  gh::Quat toCamera =
      gh::math::LookRotation(camera->transform().position() - transform().position());
  transform().SetRotation(gh::math::Slerp(toCamera, lightBaseQuaternion, 0.5f));
}

}  // namespace Game::Billiards
