/*
 * Computes a sprite's world box and registers its template fields after the common renderer ones.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/transform.h"
#include "platform/render/renderer_fields.h"

namespace gh {

Bounds SpriteRenderer::bounds() const {
  Vec2 size = LocalSize();
  // A 200x100 pixel sprite at 100 pixels per unit measures 2x1; a centred pivot puts lo at (-1,
  // -0.5) and hi at (1, 0.5).
  Vec2 lo = -pivot * size;
  Vec2 hi = lo + size;
  Mat4 m = transform().localToWorldMatrix();
  Vec3 mn(1e30f), mx(-1e30f);
  for (int i = 0; i < 4; ++i) {
    // Bits 0 and 1 of i pick the x and y side. All four corners count, since rotation can make any
    // of them the outermost.
    Vec4 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, 0, 1);
    Vec3 w(m * corner);
    mn = glm::min(mn, w);
    mx = glm::max(mx, w);
  }
  return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

void RegisterSpriteRenderer(ComponentRegistry& registry) {
  AddRendererFields(registry.Register<SpriteRenderer>("SpriteRenderer"))
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("spriteSize", &SpriteRenderer::spriteSize)
      .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
      .Field("pivot", &SpriteRenderer::pivot)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY);
}

}  // namespace gh
