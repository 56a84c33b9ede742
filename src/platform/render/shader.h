#pragma once
// Shaders by name. Materials keep the name of their shader; a library hands
// out one Shader object per name, so that scripts compare shaders with ==
// and read a material's shader back as the object they set.
//
//   mat.shader = Engine.Shader.Find("Unlit/Texture")
//   assert(mat.shader == Engine.Shader.Find("Unlit/Texture"))
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gh {

class Shader {
 public:
  explicit Shader(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // Lowest level of detail that renders it; -1: any (the default).
  int maximumLOD = -1;

 private:
  std::string name_;
};

using ShaderPtr = std::shared_ptr<Shader>;

class ShaderLibrary {
 public:
  // The shader of that name (made on first use); null for "".
  ShaderPtr Find(std::string_view name);
  std::size_t size() const { return shaders_.size(); }

 private:
  std::map<std::string, ShaderPtr, std::less<>> shaders_;
};

}  // namespace gh
