/*
 * Collects vertices and indices on the CPU and sends them to the GPU as one indexed draw per run
 * of equal texture, shader and blend state. Begin must come first: it sets the projection and
 * empties the batch. UseTexture then picks the state, and the Add methods append under it. Flush
 * writes both arrays into their streams and draws; the caller must call it after the last item,
 * since nothing else draws what remains.
 */
#include "platform/present/vertex_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/present/gpu_mesh.h"
#include "platform/present/shaders.h"

namespace gh::present {
namespace {

std::uint8_t Byte(float v) {
  // Clamping first keeps the cast in range; 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

BatchVertex MakeVertex(const Vec3& p, const Color& c, const Vec2& uv) {
  return {p.x, p.y, p.z, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a), uv.x, uv.y};
}

VertexBatch::VertexBatch()
    : vertexArray_(GlObject::Make(GlKind::VertexArray)),
      vertexBuffer_(GlObject::Make(GlKind::Buffer)),
      indexBuffer_(GlObject::Make(GlKind::Buffer)),
      pictures_(shaders::kBatchVertex, shaders::kBatchFragment),
      coverage_(shaders::kBatchVertex, shaders::kCoverageFragment) {
  // The vertex array records the index buffer binding and, with each attribute pointer, the vertex
  // buffer bound at that moment, so both buffers are bound before the attributes are set.
  glBindVertexArray(vertexArray_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.id());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id());
  const GLsizei stride = sizeof(BatchVertex);
  glEnableVertexAttribArray(GpuMesh::kPosition);
  glVertexAttribPointer(GpuMesh::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  // Normalised, so the colour bytes 0..255 reach the shader as 0..1.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, r)));
  glEnableVertexAttribArray(GpuMesh::kUv);
  glVertexAttribPointer(GpuMesh::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, u)));
  glBindVertexArray(0);
}

void VertexBatch::Begin(const Mat4& viewProjection, std::function<void()> onDraw) {
  // Uniforms belong to a program, so both need the matrix; Flush may pick either.
  for (const ShaderProgram* program : {&pictures_, &coverage_}) {
    program->Use();
    program->Set("uViewProjection", viewProjection);
    program->Set("uTexture", 0);
  }
  begun_ = true;
  onDraw_ = std::move(onDraw);
  vertices_.clear();
  indices_.clear();
  texture_ = 0;
  blend_ = true;
}

void VertexBatch::UseTexture(GLuint texture, bool coverage, bool blend) {
  if (texture == texture_ && coverage == coverageTexture_ && blend == blend_) return;
  // Flush reads the state fields, so it must run before they change.
  Flush();
  texture_ = texture;
  coverageTexture_ = coverage;
  blend_ = blend;
}

void VertexBatch::AddQuad(const BatchVertex& bl, const BatchVertex& br, const BatchVertex& tr,
                          const BatchVertex& tl) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {bl, br, tr, tl});
  // Indices count from the start of this batch, not of the GPU buffer. With four vertices already
  // held, the quad adds 4, 5, 6 and 4, 6, 7.
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void VertexBatch::AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {a, b, c});
  indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

// Appends `bytes` to a stream buffer (bound to `target`) where the frames
// before never wrote, so that neither the driver's copy of the buffer in
// flight nor the GPU waits; a new store only once the buffer is full.
// Returns the offset written at (whole vertices, as every write to the
// vertex stream is).
size_t VertexBatch::Stream::Write(GLenum target, const void* data, size_t bytes) {
  // At a capacity of 1,048,576, writing 9,600 bytes at cursor 1,046,400 would end at 1,056,000, so
  // a new store of the same size is taken and writing restarts at 0. Capacity grows only when a
  // single write exceeds it.
  if (cursor + bytes > capacity) {
    if (bytes > capacity) capacity = std::max({capacity * 2, bytes, kMinimumBytes});
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    cursor = 0;
  }
  // Unsynchronised mapping makes the driver skip its wait, which holds only because the cursor
  // never goes back within one store.
  void* to =
      glMapBufferRange(target, static_cast<GLintptr>(cursor), static_cast<GLsizeiptr>(bytes),
                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (to) {
    std::memcpy(to, data, bytes);
    glUnmapBuffer(target);
  } else {  // a driver that cannot map: the same bytes, copied by it
    glBufferSubData(target, static_cast<GLintptr>(cursor), static_cast<GLsizeiptr>(bytes), data);
  }
  const size_t at = cursor;
  cursor += bytes;
  return at;
}

void VertexBatch::Flush() {
  // Before the first Begin there is no projection, so anything collected is dropped rather than
  // drawn.
  if (indices_.empty() || !begun_) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  glBindVertexArray(vertexArray_.id());
  // The vertex array does not restore this binding, and Write needs it; the index buffer comes
  // back with the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.id());
  const size_t vertexAt = vertexStream_.Write(GL_ARRAY_BUFFER, vertices_.data(),
                                              vertices_.size() * sizeof(BatchVertex));
  const size_t indexAt = indexStream_.Write(GL_ELEMENT_ARRAY_BUFFER, indices_.data(),
                                            indices_.size() * sizeof(std::uint32_t));
  if (blend_)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  (coverageTexture_ ? coverage_ : pictures_).Use();
  // The base vertex moves the batch's indices to where its vertices landed: at 24 bytes a vertex,
  // offset 9,600 gives 400.
  glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(indexAt),
                           static_cast<GLint>(vertexAt / sizeof(BatchVertex)));
  if (onDraw_) onDraw_();
  vertices_.clear();
  indices_.clear();
}

}  // namespace gh::present
