/*
 * Start builds the shadow setup once: it sizes a texture from the screen and the offset, makes the
 * light camera draw into it, and scales the Renderer's object to the enlarged view. One area
 * factor drives the texture size, the camera's orthographic size and that scale, so the three have
 * to change together. OnDestroy releases the texture. The registration reads the editor-set
 * fields, with its own reader for the layer mask.
 */
#include "effects/shadow_render.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace Game {

// The shadow area as a multiple of the screen, from the axis that needs more. The offset counts
// twice because a centred area grows on both sides: 64 pixels across a width of 1280, with no
// vertical offset, give 2 * 0.05 + 1.2 = 1.3.
float ShadowRender::AreaFactor(gh::Vec2 offset, float screenWidth, float screenHeight) {
  return std::max(2 * std::abs(offset.x / screenWidth), 2 * std::abs(offset.y / screenHeight)) +
         TextureScale;
}

gh::Vec2 ShadowRender::TextureSize(float factor, float screenWidth, float screenHeight) {
  float tw = factor * screenWidth, th = factor * screenHeight;
  // Both sides are divided by the same number, which keeps the aspect ratio: 2600 x 1300 has m of
  // about 1.27 and becomes 2048 x 1024.
  if (tw > MaxTextureSize || th > MaxTextureSize) {
    float m = std::max(tw / MaxTextureSize, th / MaxTextureSize);
    tw /= m, th /= m;
  }
  return {tw, th};
}

float ShadowRender::SyncMainCamera(gh::Camera* mainCamera) {
  if (mainCamera) {
    if (_lightCamera) {
      gh::Transform& light = _lightCamera->transform();
      light.SetPosition(mainCamera->transform().position());
      light.SetRotation(mainCamera->transform().rotation());
    }
    return mainCamera->orthographicSize;
  }
  return _lightCamera ? _lightCamera->orthographicSize : 0.0f;
}

void ShadowRender::Start() {
  const gh::ScreenInfo& screen = world().application().screen;
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // The screen size is a divisor further down, so without one the setup ends before a camera or
  // texture is made.
  if (w <= 0 || h <= 0) {
    logger_.Warning("ShadowRender on '{0}': the screen has no size, no shadows",
                    gameObject().name());
    return;
  }
  if (!Renderer) {
    logger_.Warning("ShadowRender on '{0}' has no Renderer to show the shadows on",
                    gameObject().name());
    return;
  }
  if (ReplaceShader.empty())
    logger_.Warning(
        "ShadowRender on '{0}' has no ReplaceShader: shadows are drawn with their own shaders",
        gameObject().name());
  if (!_lightCamera) {
    _lightCamera = &gameObject().AddComponent<gh::Camera>();
    _lightCamera->orthographic = true;
    // Clearing to alpha 0 leaves the texels that no caster covers transparent.
    _lightCamera->clearFlags = gh::CameraClearFlags::SolidColor;
    _lightCamera->backgroundColor = gh::Color{0, 0, 0, 0};
  }
  const float c = AreaFactor(Offset, w, h);
  const gh::Vec2 size = TextureSize(c, w, h);
  _texture = std::make_shared<gh::RenderTexture>(static_cast<int>(size.x), static_cast<int>(size.y),
                                                 0, gh::RenderTextureFormat::ARGB32);
  _texture->filterMode = gh::FilterMode::Bilinear;
  _texture->antiAliasing = 4;
  gh::RenderDevice::Of(world()).Create(*_texture);

  // Has to come before orthographicSize is set below: without a main camera, o is the light
  // camera's own size, which is then multiplied by c.
  const float o = SyncMainCamera(MainCamera);
  _lightCamera->targetTexture = _texture;
  if (!ReplaceShader.empty()) _lightCamera->SetReplacementShader(ReplaceShader, "RenderType");
  _lightCamera->cullingMask = ShadowMask;
  _lightCamera->orthographicSize = c * o;

  gh::MaterialPtr material = Renderer->material();
  material->SetMainTexture(_texture->name());
  material->SetMainTextureOffset({Offset.x / w, Offset.y / h});
  // The orthographic size is half the view height, so 2 * c * o is the full height and w / h turns
  // it into the width: c = 1.3 and o = 5 at 1280 x 720 give about 23.1 x 13.
  Renderer->transform().SetLocalScale({2 * c * o * w / h, 2 * c * o, 1});
}

void ShadowRender::OnDestroy() {
  if (_texture) gh::RenderDevice::Of(world()).Release(*_texture);
}

void RegisterShadowRender(gh::ComponentRegistry& registry) {
  registry.Register<ShadowRender>("ShadowRender")
      .Custom(
          "ShadowMask",
          [](ShadowRender& self, const gh::Json& j, gh::FieldContext& context) {
            (void)context;
            if (j.is_number_unsigned() || j.is_number_integer()) {
              self.ShadowMask = j.get<std::uint32_t>();
              return;
            }
            if (!j.is_array())
              throw gh::FieldError("expected a layer mask: a number or an array of layer names");
            // Gathered in a local so that a bad name leaves ShadowMask as it was. Layers 3 and 5
            // give 8 | 32 = 40, and an empty array gives 0.
            std::uint32_t mask = 0;
            for (const auto& name : j) {
              if (!name.is_string()) throw gh::FieldError("layer names are strings");
              int layer = self.world().layers().NameToLayer(name.get<std::string>());
              if (layer < 0)
                throw gh::FieldError("unknown layer '" + name.get<std::string>() + "'");
              mask |= 1u << layer;
            }
            self.ShadowMask = mask;
          })
      .Field("ReplaceShader", &ShadowRender::ReplaceShader)
      .Field("Renderer", &ShadowRender::Renderer)
      .Field("Offset", &ShadowRender::Offset)
      .Field("MainCamera", &ShadowRender::MainCamera);
}

}  // namespace Game
