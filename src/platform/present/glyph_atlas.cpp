/*
 * Turns glyphs into textured rectangles the first time they are asked for and answers later
 * requests from a map keyed by font and glyph index. A new glyph is rendered by FreeType, copied
 * with a border into a packed page, and described by texture coordinates and a pen offset.
 */
#include "platform/present/glyph_atlas.h"

#include "platform/present/font_library.h"

namespace gh::present {

const GlyphImage& GlyphAtlas::Find(Font& font, unsigned glyph) {
  const auto key = std::pair<const Font*, unsigned>(&font, glyph);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphImage image;
  FT_Face face = font.face();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    // The size limit makes sure the bordered glyph can fit a fresh page, whose spot is
    // dereferenced below without a check.
    if (w > 0 && h > 0 && w + 2 <= kPageSize && h + 2 <= kPageSize) {
      // One empty pixel around each glyph keeps neighbours out of its filtering.
      std::vector<std::uint8_t> pixels(static_cast<size_t>(w + 2) * (h + 2), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels[static_cast<size_t>(y + 1) * (w + 2) + x + 1] =
              bitmap.buffer[y * bitmap.pitch + x];
      Page* page = nullptr;
      ShelfPacker::Spot spot{0, 0};
      for (auto& p : pages_)
        if (auto s = p->packer.Place(w + 2, h + 2)) {
          page = p.get(), spot = *s;
          break;
        }
      if (!page) {
        pages_.push_back(std::make_unique<Page>(
            Page{Texture::SingleChannel(kPageSize, kPageSize), ShelfPacker(kPageSize, kPageSize)}));
        page = pages_.back().get();
        spot = *page->packer.Place(w + 2, h + 2);
      }
      page->texture.Update(spot.x, spot.y, w + 2, h + 2, pixels.data());
      const float size = kPageSize;
      image.page = &page->texture;
      // Spots count from the top of the page and v from the bottom. A 10 by 20 glyph at spot (0,
      // 0) gets v from 1003/1024 to 1023/1024.
      image.uvMin = {(spot.x + 1) / size, (size - (spot.y + 1 + h)) / size};
      image.uvMax = {(spot.x + 1 + w) / size, (size - (spot.y + 1)) / size};
      image.offset = {static_cast<float>(face->glyph->bitmap_left),
                      -static_cast<float>(face->glyph->bitmap_top)};
      image.size = {static_cast<float>(w), static_cast<float>(h)};
    }
  }
  // Glyphs that failed, are empty or are too large are stored too, with a null page, so they
  // aren't tried again.
  return glyphs_.emplace(key, image).first->second;
}

}  // namespace gh::present
