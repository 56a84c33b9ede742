#pragma once
// Coloured, textured triangles collected on the CPU and drawn in one call
// per texture: consecutive sprites, line strips, glyphs and UI quads that
// share a texture (an atlas page) become one draw. Adding with another
// texture (or blending) than the batch holds draws what is there first, so
// the drawing order of the items is kept exactly. The buffers on the GPU
// are streamed: each flush writes where no earlier draw reads.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math/math.h"
#include "platform/present/gl_object.h"
#include "platform/present/shader_program.h"

namespace gh::present {

struct BatchVertex {
  float x, y, z;
  std::uint8_t r, g, b, a;
  float u, v;
};

BatchVertex MakeVertex(const Vec3& p, const Color& c, const Vec2& uv);

class VertexBatch {
 public:
  VertexBatch();

  // Starts a batch seen through `viewProjection`; `onDraw` counts draw calls.
  void Begin(const Mat4& viewProjection, std::function<void()> onDraw);
  // Makes `texture` current (drawing what was collected with another).
  // `blend` false draws without blending: for what is opaque throughout,
  // which a software rasteriser then writes without reading the target.
  void UseTexture(GLuint texture, bool coverage, bool blend = true);
  // Corners in order bottom-left, bottom-right, top-right, top-left.
  void AddQuad(const BatchVertex& bl, const BatchVertex& br, const BatchVertex& tr,
               const BatchVertex& tl);
  void AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c);
  // Draws what was collected.
  void Flush();

 private:
  GlObject vertexArray_;
  GlObject vertexBuffer_;
  GlObject indexBuffer_;
  ShaderProgram pictures_;  // texture times colour
  ShaderProgram coverage_;  // colour with the texture's red channel as alpha
  std::vector<BatchVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  bool begun_ = false;
  std::function<void()> onDraw_;
  GLuint texture_ = 0;
  bool coverageTexture_ = false;
  bool blend_ = true;
  struct Stream {
    static constexpr size_t kMinimumBytes = 1 << 20;
    size_t capacity = 0;  // bytes of the buffer's store
    size_t cursor = 0;    // where the next flush writes
    size_t Write(GLenum target, const void* data, size_t bytes);
  };
  Stream vertexStream_;
  Stream indexStream_;
};

}  // namespace gh::present
