/*
 * Turns mesh pointers and texture names into GPU objects, building them at the first request and
 * answering later ones from maps. MeshFor compares its cached entry with the live mesh and calls
 * Build when they differ. Build uploads the mesh's own vertices or, if it has none, looks for a
 * model of that name under the patch root. Failed loads are remembered as null, so a missing name
 * costs one search and one warning.
 */
#include "platform/present/render_assets_gpu.h"

#include "platform/log/logger.h"
#include "platform/present/asset_paths.h"
#include "platform/present/gltf_model.h"

namespace gh::present {

GpuAssets::GpuAssets(std::filesystem::path patchRoot)
    : root_(std::move(patchRoot)), sprites_(root_) {
  Image white(1, 1);
  white.Set(0, 0, {255, 255, 255, 255});
  white_ = std::make_unique<Texture>(white, TextureWrap::Clamp);
}

std::unique_ptr<GpuMesh> GpuAssets::Build(const Mesh& mesh) {
  if (!mesh.vertices.empty()) return std::make_unique<GpuMesh>(mesh);
  // No geometry of its own: a model asset of that name.
  auto it = models_.find(mesh.name());
  // The loaded model is shared by name: two empty meshes with the same name cause one file load,
  // but each gets its own GpuMesh.
  if (it == models_.end()) {
    MeshPtr model;
    if (auto file = FindPatchAsset(root_, "models", mesh.name(), {".gltf", ".glb"})) {
      std::string error;
      model = LoadGltfMesh(*file, root_, mesh.name(), &error);
      if (!model) Logger("Present").Warning("model '{0}': {1}", mesh.name(), error);
    } else if (!mesh.name().empty()) {
      Logger("Present").Warning("model '{0}' not found in the patch; not drawn", mesh.name());
    }
    it = models_.emplace(mesh.name(), model).first;
  }
  return it->second ? std::make_unique<GpuMesh>(*it->second) : nullptr;
}

const GpuMesh* GpuAssets::MeshFor(const MeshPtr& mesh) {
  if (!mesh) return nullptr;
  // A first request creates an empty entry here. Its weak pointer locks to null, which differs
  // from the mesh, so it counts as stale and is built.
  MeshEntry& entry = meshes_[mesh.get()];
  // A new mesh at a reused address, or a mesh whose geometry was rebuilt.
  const bool stale = entry.source.lock() != mesh || entry.vertexCount != mesh->vertices.size() ||
                     entry.triangleCount != mesh->triangles.size();
  if (stale) {
    entry.source = mesh;
    entry.vertexCount = mesh->vertices.size();
    entry.triangleCount = mesh->triangles.size();
    entry.gpu = Build(*mesh);
  }
  return entry.gpu.get();
}

const Texture& GpuAssets::TextureNamed(std::string_view name) {
  if (name.empty()) return *white_;
  auto it = textures_.find(name);
  if (it == textures_.end()) {
    std::unique_ptr<Texture> texture;
    auto file = FindPatchAsset(root_, "textures", name, {".png", ".jpg"});
    if (auto image = file ? LoadImageFile(*file) : std::nullopt)
      texture = std::make_unique<Texture>(*image, TextureWrap::Repeat);
    else
      Logger("Present").Warning("texture '{0}' not found in the patch; drawn white", name);
    // Stored even when null, which is what stops a second search; the return below then falls back
    // to white.
    it = textures_.emplace(std::string(name), std::move(texture)).first;
  }
  return it->second ? *it->second : *white_;
}

}  // namespace gh::present
