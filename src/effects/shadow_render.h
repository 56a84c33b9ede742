#pragma once
// Shadows of the fish tank: a second camera (the light camera) draws the
// shadow-casting layers with a flat replacement shader into a texture, and a
// quad on the sea bottom shows that texture shifted by an offset in screen
// pixels. The texture covers the screen enlarged by TextureScale plus room
// for the offset, capped at MaxTextureSize pixels a side.
//
// The light camera copies the main camera's pose and size once, at the
// first frame (the farm gives the main camera at its wake-up); later moves
// of the main camera, a shake say, are not followed.
#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/log/logger.h"
#include "platform/math/math.h"
#include "platform/render/render_device.h"

namespace gh {
class Camera;
class MeshRenderer;
class ComponentRegistry;
}  // namespace gh

namespace Game {

class ShadowRender : public gh::Behaviour {
 public:
  static constexpr int MaxTextureSize = 2048;
  static constexpr float TextureScale = 1.2f;

  // Editor-set.
  std::uint32_t ShadowMask = 0;
  std::string ReplaceShader;
  gh::MeshRenderer* Renderer = nullptr;
  gh::Vec2 Offset{0, 0};
  // Set by the farm at its wake-up.
  gh::Camera* MainCamera = nullptr;

  // The light camera takes the main camera's world pose (when one is given)
  // and the result is that camera's orthographic size; without one, the
  // light camera's own.
  float SyncMainCamera(gh::Camera* mainCamera);

  // Shadow area factor and texture size for a screen (what Start computes).
  static float AreaFactor(gh::Vec2 offset, float screenWidth, float screenHeight);
  static gh::Vec2 TextureSize(float factor, float screenWidth, float screenHeight);

  gh::Camera* lightCamera() const { return _lightCamera; }
  const gh::RenderTexturePtr& texture() const { return _texture; }

  void Start() override;
  void OnDestroy() override;

 private:
  gh::Camera* _lightCamera = nullptr;
  gh::RenderTexturePtr _texture;
  gh::Logger logger_{"ShadowRender"};
};

void RegisterShadowRender(gh::ComponentRegistry& registry);

}  // namespace Game
