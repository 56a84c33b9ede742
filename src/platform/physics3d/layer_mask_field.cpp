/*
 * Turns a JSON layer mask into bits, taking a number as it stands or setting one bit for each
 * named layer.
 */
#include "platform/physics3d/layer_mask_field.h"

#include <stdexcept>

#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"

namespace gh {

std::uint32_t ReadLayerMask(World& world, const nlohmann::json& value) {
  // The cast keeps the low 32 bits, so -1 sets every bit.
  if (value.is_number_unsigned() || value.is_number_integer())
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  if (!value.is_array())
    field::Expected("a layer mask (a number or an array of layer names)", value);
  std::uint32_t mask = 0;
  for (const auto& name : value) {
    if (!name.is_string()) field::Expected("a layer name", name);
    try {
      // Layers 0 and 3 give 1 | 8 = 9; repeated names change nothing.
      mask |= 1u << world.layers().Define(name.get<std::string>());
    } catch (const std::runtime_error& e) {
      throw FieldError(e.what());
    }
  }
  return mask;
}

}  // namespace gh
