/*
 * Flattens a glTF file into one Mesh. LoadGltfMesh parses the file with tinygltf, whose file
 * access goes through the Contained callbacks, then AddNode walks the scene's node tree,
 * multiplying transforms on the way down. AddMesh bakes each resulting transform into the
 * vertices, so a mesh used by two nodes is stored twice. Primitives that cannot be read are
 * skipped, and loading fails only when the parse fails or no triangle is left.
 */
#include "platform/present/gltf_model.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace gh::present {
namespace {

// Reads accessor `index` as floats, `components` per element; empty when the
// accessor is missing or not floats.
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components) {
  if (index < 0 || index >= static_cast<int>(model.accessors.size())) return {};
  const tinygltf::Accessor& a = model.accessors[index];
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.bufferView < 0) return {};
  if (tinygltf::GetNumComponentsInType(a.type) != components) return {};
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  const tinygltf::Buffer& buffer = model.buffers[view.buffer];
  // A byteStride of 0 means tightly packed elements; otherwise other attributes may lie between
  // them.
  const size_t stride = view.byteStride ? view.byteStride : sizeof(float) * components;
  const size_t begin = view.byteOffset + a.byteOffset;
  // The last element needs only its own bytes, not a full stride: 3 elements of 3 floats at stride
  // 24 need 24 * 2 + 12 = 60 bytes after `begin`. The zero test comes first because count - 1 is
  // unsigned and would wrap.
  if (a.count == 0 ||
      begin + stride * (a.count - 1) + sizeof(float) * components > buffer.data.size())
    return {};
  std::vector<float> out(a.count * components);
  for (size_t i = 0; i < a.count; ++i)
    std::memcpy(&out[i * components], &buffer.data[begin + i * stride], sizeof(float) * components);
  return out;
}

std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& model, int index,
                                       size_t vertexCount) {
  std::vector<std::uint32_t> out;
  if (index < 0) {  // not indexed: vertices in order
    for (size_t i = 0; i < vertexCount; ++i) out.push_back(static_cast<std::uint32_t>(i));
    return out;
  }
  if (index >= static_cast<int>(model.accessors.size())) return {};
  const tinygltf::Accessor& a = model.accessors[index];
  if (a.bufferView < 0) return {};
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  const tinygltf::Buffer& buffer = model.buffers[view.buffer];
  const size_t size = tinygltf::GetComponentSizeInBytes(a.componentType);
  const size_t stride = view.byteStride ? view.byteStride : size;
  const size_t begin = view.byteOffset + a.byteOffset;
  if (a.count == 0 || begin + stride * (a.count - 1) + size > buffer.data.size()) return {};
  for (size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = &buffer.data[begin + i * stride];
    std::uint32_t v = 0;
    // Narrow indices are widened to 32 bits; two-byte ones are little-endian, so bytes 0x34 0x12
    // give 0x1234.
    if (size == 1)
      v = p[0];
    else if (size == 2)
      v = static_cast<std::uint32_t>(p[0] | p[1] << 8);
    else
      std::memcpy(&v, p, 4);
    // One index past the vertices discards the whole list, and AddMesh then skips the primitive.
    if (v >= vertexCount) return {};
    out.push_back(v);
  }
  return out;
}

Mat4 NodeMatrix(const tinygltf::Node& node) {
  // glTF and glm both store matrices column by column, so the 16 values copy straight across.
  if (node.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
    return m;
  }
  // Builds translation * rotation * scale, so a point is scaled first and moved last: with scale 2
  // and translation (1, 0, 0), (1, 0, 0) lands at (3, 0, 0). Parts the node leaves out count as
  // identity.
  Mat4 m(1);
  if (node.translation.size() == 3)
    m = glm::translate(m, Vec3(node.translation[0], node.translation[1], node.translation[2]));
  // glTF stores a quaternion as x, y, z, w, while the constructor is given w first.
  if (node.rotation.size() == 4)
    m *= glm::mat4_cast(
        Quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
             static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
  if (node.scale.size() == 3) m = glm::scale(m, Vec3(node.scale[0], node.scale[1], node.scale[2]));
  return m;
}

void AddMesh(const tinygltf::Model& model, const tinygltf::Mesh& mesh, const Mat4& placement,
             Mesh& out) {
  // The inverse transpose keeps normals perpendicular to their surface when the placement scales
  // axes unequally.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
  for (const tinygltf::Primitive& primitive : mesh.primitives) {
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) continue;
    auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) continue;
    std::vector<float> p = ReadFloats(model, position->second, 3);
    if (p.empty()) continue;
    const size_t count = p.size() / 3;
    auto find = [&](const char* key, int components) {
      auto it = primitive.attributes.find(key);
      std::vector<float> v = it == primitive.attributes.end()
                                 ? std::vector<float>{}
                                 : ReadFloats(model, it->second, components);
      // An attribute whose length does not match the positions is treated as absent, so the loop
      // below can index it by vertex.
      return v.size() == count * components ? v : std::vector<float>{};
    };
    std::vector<float> n = find("NORMAL", 3), uv = find("TEXCOORD_0", 2);
    std::vector<std::uint32_t> indices = ReadIndices(model, primitive.indices, count);
    if (indices.size() < 3) continue;
    // Indices count from 0 within each primitive, but all primitives share one vertex list: after
    // 24 vertices, index 0 of the next primitive becomes 24.
    const int base = static_cast<int>(out.vertices.size());
    for (size_t i = 0; i < count; ++i) {
      // The placement is applied in glTF's right-handed space; z is negated only afterwards, for
      // positions and normals alike, so the node transforms need no conversion.
      Vec3 v = Vec3(placement * Vec4(p[i * 3], p[i * 3 + 1], p[i * 3 + 2], 1));
      out.vertices.push_back({v.x, v.y, -v.z});
      Vec3 normal = n.empty()
                        ? Vec3(0, 1, 0)
                        : glm::normalize(normalMatrix * Vec3(n[i * 3], n[i * 3 + 1], n[i * 3 + 2]));
      out.normals.push_back({normal.x, normal.y, -normal.z});
      // glTF's v runs down the picture; the engine's runs up.
      out.uv.push_back(uv.empty() ? Vec2(0) : Vec2(uv[i * 2], 1 - uv[i * 2 + 1]));
    }
    // Indices left over after the last full triple are dropped: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
      for (int k = 0; k < 3; ++k) out.triangles.push_back(base + static_cast<int>(indices[i + k]));
  }
}

void AddNode(const tinygltf::Model& model, int index, const Mat4& parent, Mesh& out, int depth) {
  // The depth limit ends the recursion if nodes form a cycle: a node listing itself as its only
  // child is added at depths 0 to 64, then the walk stops.
  if (index < 0 || index >= static_cast<int>(model.nodes.size()) || depth > 64) return;
  const tinygltf::Node& node = model.nodes[index];
  const Mat4 placement = parent * NodeMatrix(node);
  if (node.mesh >= 0 && node.mesh < static_cast<int>(model.meshes.size()))
    AddMesh(model, model.meshes[node.mesh], placement, out);
  for (int child : node.children) AddNode(model, child, placement, out, depth + 1);
}

// Pictures of the file are not used (materials are the engine's): skipped unread.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// Buffers a .gltf names are read only from inside `root` (the patch).
struct ContainedFiles {
  // Must already be canonical, as LoadGltfMesh makes it, because Inside compares the two paths as
  // text.
  std::filesystem::path root;
  bool Inside(const std::string& file) const {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    // With root /p, /p/a.bin gives "a.bin" and is inside, while /q/a.bin gives "../q/a.bin" and is
    // not. An empty result means that no relative path exists.
    auto rel = canonical.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
  }
};

bool ContainedExists(const std::string& file, void* user) {
  std::error_code ec;
  return static_cast<ContainedFiles*>(user)->Inside(file) &&
         std::filesystem::is_regular_file(file, ec);
}

// Leaves the path unexpanded, so the name that Inside checks is the one that is read.
std::string KeepPath(const std::string& path, void*) {
  return path;
}

bool ContainedRead(std::vector<unsigned char>* out, std::string* err, const std::string& file,
                   void* user) {
  if (!static_cast<ContainedFiles*>(user)->Inside(file)) {
    if (err) *err += "refused to read '" + file + "' outside the patch\n";
    return false;
  }
  return tinygltf::ReadWholeFile(out, err, file, nullptr);
}

bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

}  // namespace

MeshPtr LoadGltfMesh(const std::filesystem::path& file, const std::filesystem::path& root,
                     const std::string& name, std::string* error) {
  tinygltf::TinyGLTF loader;
  std::error_code ec;
  ContainedFiles contained{std::filesystem::weakly_canonical(root, ec)};
  // tinygltf keeps the address of `contained`, which must therefore live until loading is done.
  // The model file itself is read through these callbacks too, so it must also lie inside `root`.
  loader.SetFsCallbacks({&ContainedExists, &KeepPath, &ContainedRead, &RefuseWrite, &contained});
  loader.SetImageLoader(&SkipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  const bool binary = file.extension() == ".glb";
  const bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                         : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) {
    if (error) *error = err.empty() ? "cannot read " + file.string() : err;
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>(name);
  // Without a default scene the first is used; a file with no scenes has its meshes added
  // untransformed, ignoring any nodes.
  int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (scene < static_cast<int>(model.scenes.size())) {
    for (int node : model.scenes[scene].nodes) AddNode(model, node, Mat4(1), *mesh, 0);
  } else {
    for (const tinygltf::Mesh& m : model.meshes) AddMesh(model, m, Mat4(1), *mesh);
  }
  // Also reached when the file parsed well but held only lines or points.
  if (mesh->triangles.empty()) {
    if (error) *error = file.string() + " holds no triangles";
    return nullptr;
  }
  return mesh;
}

}  // namespace gh::present
