#pragma once
// Sprite pictures of the patch, packed into a few large texture pages as
// they are first drawn, so that sprites of different pictures still share a
// texture and draw in one call. A picture too large for a page gets a page
// of its own. Names resolve to "sprites/NAME.png" (or .jpg, or "textures/")
// inside the patch; a missing picture is drawn as a white rectangle (tinted
// by the sprite's colour), with one warning per name.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/present/shelf_packer.h"
#include "platform/present/texture.h"

namespace gh::present {

struct SpriteRegion {
  const Texture* page = nullptr;
  Vec2 uvMin{0, 0};     // bottom-left
  Vec2 uvMax{1, 1};     // top-right
  Vec2 size{0, 0};      // of the picture, pixels
  bool opaque = false;  // every pixel fully opaque: no blending needed at full alpha
  bool missing = false;
};

class SpriteAtlas {
 public:
  static constexpr int kPageSize = 2048;
  explicit SpriteAtlas(std::filesystem::path root);

  // The region of a sprite's picture (loaded and packed on first use).
  const SpriteRegion& Find(std::string_view name);
  // A picture given by the host itself (text, tests), under `name`.
  const SpriteRegion& Add(std::string_view name, const Image& image);
  size_t pageCount() const { return pages_.size(); }

 private:
  struct Page {
    Texture texture;
    ShelfPacker packer;
  };
  const SpriteRegion& Pack(std::string name, const Image& image);

  std::filesystem::path root_;
  std::vector<std::unique_ptr<Page>> pages_;
  std::map<std::string, SpriteRegion, std::less<>> regions_;
  std::unique_ptr<Texture> white_;
};

}  // namespace gh::present
