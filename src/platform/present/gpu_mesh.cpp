/*
 * Copies a mesh into GPU buffers once, at construction, and draws it from there. The constructor
 * fills gaps in the vertex data, drops unusable triangles and records the buffer layout in a
 * vertex array, so drawing needs only that array and the index count.
 */
#include "platform/present/gpu_mesh.h"

#include <vector>

namespace gh::present {

GpuMesh::GpuMesh(const Mesh& mesh)
    : vertexArray_(GlObject::Make(GlKind::VertexArray)),
      vertices_(GlObject::Make(GlKind::Buffer)),
      indices_(GlObject::Make(GlKind::Buffer)) {
  const size_t count = mesh.vertices.size();
  std::vector<float> interleaved;
  // Eight floats a vertex make a stride of 32 bytes, with the normal at byte 12 and the texture
  // coordinate at byte 24.
  interleaved.reserve(count * 8);
  for (size_t i = 0; i < count; ++i) {
    const Vec3& p = mesh.vertices[i];
    const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    const Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vec2(0);
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(mesh.triangles.size());
  // Leftover indices are ignored: seven of them give two triangles.
  for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
    const int a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
    // Negative values are refused before the cast, which would turn them into huge ones.
    auto valid = [count](int v) { return v >= 0 && static_cast<size_t>(v) < count; };
    if (!valid(a) || !valid(b) || !valid(c)) continue;  // a broken triangle is left out
    indices.insert(indices.end(), {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                   static_cast<std::uint32_t>(c)});
  }
  indexCount_ = static_cast<GLsizei>(indices.size());

  glBindVertexArray(vertexArray_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  // The vertex array remembers this binding, so it must be bound already.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(kUv);
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  // Unbinding keeps later index buffer bindings from changing this mesh's array.
  glBindVertexArray(0);
}

void GpuMesh::Draw() const {
  if (indexCount_ == 0) return;
  glBindVertexArray(vertexArray_.id());
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace gh::present
