#pragma once
// Meshes from glTF 2.0 files (.gltf with its buffers, or .glb) through
// tinygltf: every triangle primitive of every mesh in the file, joined into
// one gh::Mesh with positions, normals and texture coordinates, placed by
// the nodes of the default scene. glTF is right-handed; z is negated on the
// way in, which also turns its counter-clockwise faces into the engine's
// clockwise ones. Images and materials of the file are not read: materials
// are the engine's.
#include <filesystem>
#include <string>

#include "platform/render/mesh.h"

namespace gh::present {

// The mesh of the file, named `name`; null with `error` set when the file
// cannot be read or holds no triangles. Buffers the file names are read only
// from inside `root` (the patch the file came with).
MeshPtr LoadGltfMesh(const std::filesystem::path& file, const std::filesystem::path& root,
                     const std::string& name, std::string* error = nullptr);

}  // namespace gh::present
