#pragma once
// Layer names and masks (32 layers, as the engine has them).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gh {

class Layers {
 public:
  Layers();
  // -1 when the name is unknown.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  // Names a free user layer (8..31) or returns the layer that has the name already.
  int Define(std::string_view name);
  void Set(int layer, std::string_view name);
  // Mask of the named layers; unknown names are ignored.
  std::uint32_t GetMask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, 32> names_;
};

}  // namespace gh
