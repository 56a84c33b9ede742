#pragma once
// Draws laid-out text into a vertex batch: one coverage quad per glyph from
// the glyph atlas, placed through a 2D affine transform (the UI toolkit's
// local-to-screen transform of the text's box).
#include <string_view>

#include "platform/math/math.h"
#include "platform/present/font_library.h"
#include "platform/present/glyph_atlas.h"
#include "platform/present/text_layout.h"
#include "platform/present/vertex_batch.h"

namespace gh::present {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

class TextRenderer {
 public:
  FontLibrary& fonts() { return fonts_; }
  TextLayout Layout(std::string_view utf8, const TextStyle& style) {
    return LayoutText(fonts_, utf8, style);
  }
  // Glyph quads at `transform` (z = 0), in `colour`.
  void Draw(const TextLayout& layout, const Affine2D& transform, const Color& colour,
            VertexBatch& batch);

 private:
  FontLibrary fonts_;
  GlyphAtlas glyphs_;
};

}  // namespace gh::present
