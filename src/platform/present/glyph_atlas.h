#pragma once
// Glyph pictures rasterised by FreeType into pages of one-channel coverage,
// each glyph once per face and size, packed as it is first drawn.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/math.h"
#include "platform/present/shelf_packer.h"
#include "platform/present/texture.h"

namespace gh::present {

class Font;

struct GlyphImage {
  const Texture* page = nullptr;  // null: nothing to draw (a space)
  Vec2 uvMin{0, 0}, uvMax{0, 0};  // uvMin at the picture's bottom-left
  Vec2 offset{0, 0};              // of the picture's top-left from the pen, y down
  Vec2 size{0, 0};                // pixels
};

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  const GlyphImage& Find(Font& font, unsigned glyph);
  size_t pageCount() const { return pages_.size(); }

 private:
  struct Page {
    Texture texture;
    ShelfPacker packer;
  };
  std::vector<std::unique_ptr<Page>> pages_;
  std::map<std::pair<const Font*, unsigned>, GlyphImage> glyphs_;
};

}  // namespace gh::present
