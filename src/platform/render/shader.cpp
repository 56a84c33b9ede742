/*
 * Hands out one shared Shader per name, made on first request and kept in the library's map.
 */
#include "platform/render/shader.h"

namespace gh {

ShaderPtr ShaderLibrary::Find(std::string_view name) {
  if (name.empty()) return nullptr;
  auto it = shaders_.find(name);
  if (it == shaders_.end())
    it = shaders_.emplace(std::string(name), std::make_shared<Shader>(std::string(name))).first;
  return it->second;
}

}  // namespace gh
