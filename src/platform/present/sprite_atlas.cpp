/*
 * Turns sprite names into regions of shared texture pages. Find answers from regions_ if it can;
 * otherwise it loads the picture and hands it to Pack, which pads it, finds it a spot, uploads it
 * and records the region. Names that fail are recorded as well, so they are not searched for
 * again. Returned references point into the map and hold until Add replaces that name.
 */
#include "platform/present/sprite_atlas.h"

#include <algorithm>

#include "platform/log/logger.h"
#include "platform/present/asset_paths.h"

namespace gh::present {

SpriteAtlas::SpriteAtlas(std::filesystem::path root) : root_(std::move(root)) {
  Image white(1, 1);
  white.Set(0, 0, {255, 255, 255, 255});
  white_ = std::make_unique<Texture>(white, TextureWrap::Clamp);
}

const SpriteRegion& SpriteAtlas::Find(std::string_view name) {
  if (auto it = regions_.find(name); it != regions_.end()) return it->second;
  auto path = FindPatchAsset(root_, "sprites", name, {".png", ".jpg"});
  if (!path) path = FindPatchAsset(root_, "textures", name, {".png", ".jpg"});
  std::optional<Image> image = path ? LoadImageFile(*path) : std::nullopt;
  if (!image) {
    Logger("Present").Warning("sprite picture '{0}' not found in the patch; drawn plain", name);
    SpriteRegion plain{white_.get(), {0, 0}, {1, 1}, {0, 0}, true, true};
    return regions_.emplace(std::string(name), plain).first->second;
  }
  return Pack(std::string(name), *image);
}

// The packer cannot give back a single spot, so replacing a picture takes fresh room on a page.
const SpriteRegion& SpriteAtlas::Add(std::string_view name, const Image& image) {
  regions_.erase(std::string(name));
  return Pack(std::string(name), image);
}

const SpriteRegion& SpriteAtlas::Pack(std::string name, const Image& image) {
  // One pixel of border, a copy of the picture's edge, keeps neighbours
  // from bleeding in when sampled between texels.
  const int w = image.width + 2, h = image.height + 2;
  Image padded(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      padded.Set(
          x, y,
          image.At(std::clamp(x - 1, 0, image.width - 1), std::clamp(y - 1, 0, image.height - 1)));
  Page* page = nullptr;
  ShelfPacker::Spot spot{0, 0};
  for (auto& p : pages_)
    if (auto s = p->packer.Place(w, h)) {
      page = p.get(), spot = *s;
      break;
    }
  if (!page) {
    // A picture 3000 wide and 100 high gets a page of 3002 by 2048. The padded picture therefore
    // fits the empty page, and Place below can be dereferenced unchecked.
    const int pw = std::max(kPageSize, w), ph = std::max(kPageSize, h);
    // Regions keep pointers to the page's texture, so pages live on the heap and stay put when the
    // vector grows.
    pages_.push_back(std::make_unique<Page>(Page{Texture::Rgba(pw, ph), ShelfPacker(pw, ph)}));
    page = pages_.back().get();
    spot = *page->packer.Place(w, h);
  }
  page->texture.Update(spot.x, spot.y, w, h, padded.pixels.data());
  const float pw = static_cast<float>(page->texture.width());
  const float ph = static_cast<float>(page->texture.height());
  SpriteRegion region;
  region.page = &page->texture;
  // Adding 1 skips the border, and y is turned over because v runs upwards. A picture 10 high at
  // spot.y 0 on a page of 2048 spans v from 2037/2048 to 2047/2048.
  region.uvMin = {(spot.x + 1) / pw, (ph - (spot.y + 1 + image.height)) / ph};
  region.uvMax = {(spot.x + 1 + image.width) / pw, (ph - (spot.y + 1)) / ph};
  region.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
  region.opaque = true;
  for (size_t i = 3; i < image.pixels.size() && region.opaque; i += 4)
    region.opaque = image.pixels[i] == 255;
  return regions_.insert_or_assign(std::move(name), region).first->second;
}

}  // namespace gh::present
