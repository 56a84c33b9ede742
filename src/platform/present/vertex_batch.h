#pragma once
// Coloured, textured triangles collected on the CPU and drawn in one call
// per texture: consecutive sprites, line strips, glyphs and UI quads that
// share a texture (an atlas page) become one draw. Adding with another
// texture than the batch holds draws what is there first, so the drawing
// order of the items is kept exactly.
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

  // Draws with `program` (the batch shader), already in use with its view
  // and projection set. `onDraw` counts draw calls.
  void Begin(const ShaderProgram& program, std::function<void()> onDraw);
  // Makes `texture` current (drawing what was collected with another).
  void UseTexture(GLuint texture, bool coverage);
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
  std::vector<BatchVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  const ShaderProgram* program_ = nullptr;
  std::function<void()> onDraw_;
  GLuint texture_ = 0;
  bool coverage_ = false;
};

}  // namespace gh::present
