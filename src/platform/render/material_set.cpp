/*
 * Turns a list of material descriptions into the world's shared materials, in list order.
 */
#include "platform/render/material_set.h"

#include "platform/engine/component_registry.h"
#include "platform/render/render_assets.h"

namespace gh {

void DefineSharedMaterials(const Json& descriptions, FieldContext& context) {
  if (!descriptions.is_array()) field::Expected("an array of material descriptions", descriptions);
  RenderAssets& assets = RenderAssets::Of(context.Resolve("").world());
  for (const Json& item : descriptions) {
    MaterialPtr material = MaterialFromJson(item, context);
    if (material->name().empty()) throw FieldError("a shared material needs a \"name\"");
    // AddMaterial replaces an entry of the same name, so this check is what keeps the first
    // definition, also between duplicates within one list.
    if (!assets.FindMaterial(material->name())) assets.AddMaterial(std::move(material));
  }
}

}  // namespace gh
