#pragma once
// Base of everything drawn: the materials, the sorting within a 2D layer and
// the shadow flags. A disabled renderer (or one on an inactive object) is not
// drawn.
//
// Materials follow the engine's two views: the shared materials are assets
// that other renderers may use too; material() gives this renderer its own
// copy of the first one, made on first use and kept from then on, so that a
// colour set through it shows on this renderer only.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/material.h"

namespace gh {

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
 public:
  // First shared material, or null.
  MaterialPtr sharedMaterial() const;
  void SetSharedMaterial(MaterialPtr material);
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> materials);

  // This renderer's own instance of its first material (made from the
  // shared one, or a default material when there is none).
  MaterialPtr material();
  // Makes `material` this renderer's own first material.
  void SetMaterial(MaterialPtr material);
  // Own instances of every material.
  std::vector<MaterialPtr> materials();
  // True when slot `index` holds this renderer's own instance.
  bool HasOwnMaterial(size_t index = 0) const { return index < own_.size() && own_[index]; }

  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // Drawn this frame: enabled on an active object.
  bool isVisible() const { return isActiveAndEnabled(); }

 private:
  MaterialPtr OwnInstance(size_t index);
  std::vector<MaterialPtr> materials_;
  std::vector<bool> own_;
};

}  // namespace gh
