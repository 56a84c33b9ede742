/*
 * Maps layer names to indices and bit masks over a fixed table of 32 slots, where an empty string
 * marks a slot without a name.
 */
#include "platform/engine/layers.h"

#include <stdexcept>

namespace gh {

Layers::Layers() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
  // Unnamed slots hold empty strings, so without this test an empty name would match slot 3 in a
  // new table.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (names_[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) const {
  static const std::string empty;
  if (layer < 0 || layer >= 32) return empty;
  return names_[static_cast<size_t>(layer)];
}

int Layers::Define(std::string_view name) {
  if (int existing = NameToLayer(name); existing >= 0) return existing;
  for (int i = 8; i < 32; ++i)
    if (names_[static_cast<size_t>(i)].empty()) {
      names_[static_cast<size_t>(i)] = std::string(name);
      return i;
    }
  throw std::runtime_error("no free layer for '" + std::string(name) + "'");
}

void Layers::Set(int layer, std::string_view name) {
  if (layer < 0 || layer >= 32) throw std::out_of_range("layer " + std::to_string(layer) + " out of 0..31");
  names_[static_cast<size_t>(layer)] = std::string(name);
}

std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) const {
  std::uint32_t mask = 0;
  // Each name found sets the bit of its index: "Default" (0) and "UI" (5) give 1 + 32 = 33.
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return mask;
}

}  // namespace gh
