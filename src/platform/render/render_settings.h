#pragma once
// The scene's lighting settings that a viewer needs besides the lights: the
// ambient colours (sky, equator and ground of a trilight gradient, or one
// flat colour) and their intensity. One per world; a template may carry it
// to set the scene's values.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace gh {

enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3 };

class RenderSettings : public Component {
 public:
  // The world's settings, made with defaults on first use.
  static RenderSettings& Of(World& world);

  AmbientMode ambientMode = AmbientMode::Skybox;
  Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1};
  Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1};
  Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1};
  float ambientIntensity = 1;

  // The flat ambient colour is the sky colour, as the engine keeps it.
  Color ambientLight() const { return ambientSkyColor; }
  void SetAmbientLight(const Color& color) { ambientSkyColor = color; }

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace gh
