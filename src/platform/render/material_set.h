#pragma once
// A template's list of shared materials: each description (see
// MaterialFromJson) becomes the world's shared material of its name before
// the template's renderers look theirs up. Like any asset, a name keeps its
// first definition: a second instance of the template shares the materials
// of the first.
//
//   {"type": "MaterialSet", "fields": {"materials": [{"name": "GuideLine", "color": [1, 1, 1,
//   1]}]}}
#include <nlohmann/json.hpp>

#include "platform/engine/component.h"

namespace gh {

class FieldContext;

class MaterialSet : public Component {};

// Throws FieldError for a description without a name.
void DefineSharedMaterials(const nlohmann::json& descriptions, FieldContext& context);

}  // namespace gh
