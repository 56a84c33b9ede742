#pragma once
// A mesh's triangles on the GPU: one vertex array with interleaved
// position, normal and texture coordinate, and 32-bit indices.
#include "platform/present/gl_object.h"
#include "platform/render/mesh.h"

namespace gh::present {

class GpuMesh {
 public:
  explicit GpuMesh(const Mesh& mesh);
  void Draw() const;
  GLsizei indexCount() const { return indexCount_; }

  // Attribute slots shared with the shaders.
  static constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2;

 private:
  GlObject vertexArray_;
  GlObject vertices_;
  GlObject indices_;
  GLsizei indexCount_ = 0;
};

}  // namespace gh::present
