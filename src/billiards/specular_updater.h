#pragma once
// Keeps a highlight turned halfway between the light and the camera.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/math/math.h"

namespace gh {
class Camera;
}

namespace Game::Billiards {

class SpecularUpdater : public gh::Behaviour {
 public:
  gh::Vec3 lightForward{0, -1, 0};   // editor-set
  gh::Camera* mainCamera = nullptr;  // found at start: "Main Camera", else the controller's
  gh::Quat lightBaseQuaternion = gh::math::kIdentity;

  void Start() override;
  void Update() override;

 private:
  gh::ObjectRef<gh::Camera> camera_;  // mainCamera, answering null once it is gone
};

}  // namespace Game::Billiards
