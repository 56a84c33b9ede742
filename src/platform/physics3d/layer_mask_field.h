#pragma once
// A layer mask as templates write it: a number (the bits), or an array of
// layer names (each named layer is defined when new, as object layers are).
//   "ballLineLayerMask": ["Ball", "TableSide", "Hole"]
#include <cstdint>

#include <nlohmann/json.hpp>

namespace gh {

class World;

// Throws FieldError for anything else.
std::uint32_t ReadLayerMask(World& world, const nlohmann::json& value);

}  // namespace gh
