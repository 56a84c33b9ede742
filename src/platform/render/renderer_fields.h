#pragma once
// Template fields shared by every renderer class: "material" (a name or a
// description, see ResolveMaterial), "materials" (an array of those),
// "sortingOrder", "sortingLayerName", "shadowCastingMode", "receiveShadows".
//
//   AddRendererFields(registry.Register<MeshRenderer>("MeshRenderer"));
#include "platform/engine/component_registry.h"
#include "platform/render/render_assets.h"
#include "platform/render/renderer.h"

namespace gh {

template <class T>
ComponentType<T> AddRendererFields(ComponentType<T> type) {
  static_assert(std::is_base_of_v<Renderer, T>);
  // Resolved once the whole instance is built, so a MaterialSet anywhere in
  // the template has defined its shared materials.
  type.Custom("material",
              [](T& r, const Json& j, FieldContext& c) {
                c.Defer([&r, j, &c] { r.SetSharedMaterial(ResolveMaterial(j, c)); });
              })
      .Custom("materials",
              [](T& r, const Json& j, FieldContext& c) {
                if (!j.is_array()) field::Expected("an array of materials", j);
                c.Defer([&r, j, &c] {
                  std::vector<MaterialPtr> out;
                  for (const Json& item : j) out.push_back(ResolveMaterial(item, c));
                  r.SetSharedMaterials(std::move(out));
                });
              })
      .Field("sortingOrder", static_cast<int T::*>(&Renderer::sortingOrder))
      .Field("sortingLayerName", static_cast<std::string T::*>(&Renderer::sortingLayerName))
      .Field("shadowCastingMode", static_cast<ShadowCastingMode T::*>(&Renderer::shadowCastingMode))
      .Field("receiveShadows", static_cast<bool T::*>(&Renderer::receiveShadows));
  return type;
}

}  // namespace gh
