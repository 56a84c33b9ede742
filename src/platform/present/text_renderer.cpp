/*
 * Adds one textured quad to the batch for each glyph of a layout. Corners are worked out in the
 * layout's own coordinates and only then transformed, so rotation and scale act on the text as a
 * whole.
 */
#include "platform/present/text_renderer.h"

namespace gh::present {

void TextRenderer::Draw(const TextLayout& layout, const Affine2D& transform, const Color& colour,
                        VertexBatch& batch) {
  for (const PlacedGlyph& g : layout.glyphs) {
    const GlyphImage& image = glyphs_.Find(*g.font, g.glyph);
    // Skipping leaves no gap to correct, since the pens of later glyphs already include this one's
    // advance.
    if (!image.page) continue;
    const Vec2 topLeft = g.pen + image.offset;
    const Vec2 bottomRight = topLeft + image.size;
    auto vertex = [&](float x, float y, float u, float v) {
      const Vec2 p = transform.Apply({x, y});
      return MakeVertex({p.x, p.y, 0}, colour, {u, v});
    };
    // Set for each glyph, as neighbours may lie on different atlas pages.
    batch.UseTexture(image.page->id(), true);
    // In y-down coordinates the picture's bottom is at bottomRight.y.
    batch.AddQuad(vertex(topLeft.x, bottomRight.y, image.uvMin.x, image.uvMin.y),
                  vertex(bottomRight.x, bottomRight.y, image.uvMax.x, image.uvMin.y),
                  vertex(bottomRight.x, topLeft.y, image.uvMax.x, image.uvMax.y),
                  vertex(topLeft.x, topLeft.y, image.uvMin.x, image.uvMax.y));
  }
}

}  // namespace gh::present
