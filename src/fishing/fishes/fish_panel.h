#pragma once
// Icon slot on a fish: fits an icon model (sprites or a small 3D model) into
// a box of WidthPixel x HeightPixel pixels.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"
#include "platform/math/math.h"

namespace Game {

class FishPanel : public gh::Behaviour {
 public:
  float WidthPixel = 0;
  float HeightPixel = 0;
  bool EnableEnlarge = false;
  float PixelRate = 100;  // pixels per world unit of a 3D icon

  // Replaces the slot's content by `icon`, drawn at `zorder`, scaled to fit.
  void SetIcon(gh::Transform& icon, int zorder);
  // Replaces the slot's content by a fresh copy of the template ("" empties it).
  void SetPrefab(const std::string& prefab);
  // The scale SetIcon gives an icon of w x h pixels.
  float FitScale(float w, float h) const;
};

// Shows a fish model inside the UI with a tint.
class FishWrapHelper : public gh::Behaviour {
 public:
  const gh::Color& GetColor() const { return _color; }
  // Keeps the tint and sets it on every sprite and skinned-mesh renderer under the object.
  void SetColor(const gh::Color& color);

 private:
  gh::Color _color;
};

}  // namespace Game
