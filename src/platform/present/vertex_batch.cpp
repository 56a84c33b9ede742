#include "platform/present/vertex_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/present/gpu_mesh.h"

namespace gh::present {
namespace {

std::uint8_t Byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

BatchVertex MakeVertex(const Vec3& p, const Color& c, const Vec2& uv) {
  return {p.x, p.y, p.z, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a), uv.x, uv.y};
}

VertexBatch::VertexBatch()
    : vertexArray_(GlObject::Make(GlKind::VertexArray)),
      vertexBuffer_(GlObject::Make(GlKind::Buffer)),
      indexBuffer_(GlObject::Make(GlKind::Buffer)) {
  glBindVertexArray(vertexArray_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.id());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id());
  const GLsizei stride = sizeof(BatchVertex);
  glEnableVertexAttribArray(GpuMesh::kPosition);
  glVertexAttribPointer(GpuMesh::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, r)));
  glEnableVertexAttribArray(GpuMesh::kUv);
  glVertexAttribPointer(GpuMesh::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, u)));
  glBindVertexArray(0);
}

void VertexBatch::Begin(const ShaderProgram& program, std::function<void()> onDraw) {
  program_ = &program;
  onDraw_ = std::move(onDraw);
  vertices_.clear();
  indices_.clear();
  texture_ = 0;
}

void VertexBatch::UseTexture(GLuint texture, bool coverage) {
  if (texture == texture_ && coverage == coverage_) return;
  Flush();
  texture_ = texture;
  coverage_ = coverage;
}

void VertexBatch::AddQuad(const BatchVertex& bl, const BatchVertex& br, const BatchVertex& tr,
                          const BatchVertex& tl) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {bl, br, tr, tl});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void VertexBatch::AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {a, b, c});
  indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

void VertexBatch::Flush() {
  if (indices_.empty() || !program_) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  glBindVertexArray(vertexArray_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(BatchVertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * 4),
               indices_.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  program_->Set("uCoverage", coverage_ ? 1 : 0);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
  if (onDraw_) onDraw_();
  vertices_.clear();
  indices_.clear();
}

}  // namespace gh::present
