#pragma once
// The world's shared render assets by name: materials and meshes. Renderers
// of templates that name the same material share one object, so changing
// the shared material's colour shows on all of them, as in the engine.
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace gh {

class FieldContext;

class RenderAssets : public Component {
 public:
  static RenderAssets& Of(World& world);

  MaterialPtr FindMaterial(std::string_view name) const;
  // The shared material of that name; a default one ("Standard", white) is
  // made when the name is new.
  MaterialPtr GetMaterial(std::string_view name);
  // Adds or replaces the material under its name.
  void AddMaterial(MaterialPtr material);

  MeshPtr FindMesh(std::string_view name) const;
  // The shared mesh of that name: a primitive with its geometry, or an
  // empty mesh standing for a model asset.
  MeshPtr GetMesh(std::string_view name);
  void AddMesh(MeshPtr mesh);

  // Drops the materials and meshes no renderer (nor anyone else) holds;
  // returns how many went. A name asked for again later gets a new default.
  int UnloadUnused();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, MaterialPtr, std::less<>> materials_;
  std::map<std::string, MeshPtr, std::less<>> meshes_;
};

// A material description of a template:
//   {"name": "Felt", "shader": "Standard", "color": [r, g, b, a], "renderQueue": 2000,
//    "mainTexture": "felt", "mainTextureOffset": [x, y], "mainTextureScale": [x, y],
//    "colors": {"_EmissionColor": [...]}, "floats": {"_Glossiness": 0.5},
//    "vectors": {"_Wind": [x, y, z, w]},
//    "textures": {"_BumpMap": {"texture": "n", "offset": [x, y], "scale": [x, y]}}}
// Throws FieldError naming what is wrong.
MaterialPtr MaterialFromJson(const nlohmann::json& description, FieldContext& context);

// A template's material field: a name (the world's shared material of that
// name), or a description (shared under its "name" when it has one, the
// first description of a name defining it; private without a name), or null.
MaterialPtr ResolveMaterial(const nlohmann::json& value, FieldContext& context);
// A template's mesh field: a name (shared, see GetMesh) or null.
MeshPtr ResolveMesh(const nlohmann::json& value, FieldContext& context);

}  // namespace gh
