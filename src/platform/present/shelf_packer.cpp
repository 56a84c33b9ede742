#include "platform/present/shelf_packer.h"

namespace gh::present {

std::optional<ShelfPacker::Spot> ShelfPacker::Place(int w, int h) {
  if (w <= 0 || h <= 0 || w > width_ || h > height_) return std::nullopt;
  // The lowest shelf that fits wastes least height.
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)
    if (s.height >= h && width_ - s.usedWidth >= w && (!best || s.height < best->height)) best = &s;
  if (best && best->height <= h + h / 2) {
    Spot spot{best->usedWidth, best->y};
    best->usedWidth += w;
    return spot;
  }
  if (nextY_ + h <= height_) {
    shelves_.push_back({nextY_, h, w});
    nextY_ += h;
    return Spot{0, shelves_.back().y};
  }
  if (best) {  // no room for a new shelf: a taller one will do
    Spot spot{best->usedWidth, best->y};
    best->usedWidth += w;
    return spot;
  }
  return std::nullopt;
}

}  // namespace gh::present
