#pragma once
// The GPU side of the scene's assets, made on first draw and kept while the
// scene's objects use them: meshes (primitives, meshes built by code, and
// model assets loaded from "models/NAME.gltf" or ".glb" of the patch),
// mesh textures ("textures/NAME.png" or ".jpg"), and the sprite atlas.
// A missing model draws nothing and a missing texture draws white, each
// with one warning.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/present/gpu_mesh.h"
#include "platform/present/sprite_atlas.h"
#include "platform/present/texture.h"
#include "platform/render/mesh.h"

namespace gh::present {

class GpuAssets {
 public:
  explicit GpuAssets(std::filesystem::path patchRoot);

  const std::filesystem::path& root() const { return root_; }
  // The mesh to draw for `mesh`, or null (no geometry, model not found).
  const GpuMesh* MeshFor(const MeshPtr& mesh);
  // A mesh texture by name; the white one for "" and for missing names.
  const Texture& TextureNamed(std::string_view name);
  const Texture& white() const { return *white_; }
  SpriteAtlas& sprites() { return sprites_; }

 private:
  struct MeshEntry {
    std::weak_ptr<Mesh> source;
    size_t vertexCount = 0, triangleCount = 0;
    std::unique_ptr<GpuMesh> gpu;  // null: nothing to draw
  };
  std::unique_ptr<GpuMesh> Build(const Mesh& mesh);

  std::filesystem::path root_;
  std::map<const Mesh*, MeshEntry> meshes_;
  std::map<std::string, MeshPtr, std::less<>> models_;  // model assets by name (null: missing)
  std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_;
  std::unique_ptr<Texture> white_;
  SpriteAtlas sprites_;
};

}  // namespace gh::present
