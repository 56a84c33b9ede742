#pragma once
// Places rectangles on a fixed page in rows ("shelves"): each goes on the
// first row tall enough with room left, or opens a new row below. Simple,
// fast, and good enough for sprites and glyphs that arrive one by one.
#include <optional>
#include <vector>

namespace gh::present {

class ShelfPacker {
 public:
  ShelfPacker(int width, int height) : width_(width), height_(height) {}

  struct Spot {
    int x, y;  // top-left, from the page's top
  };
  // A place for w x h, or none when the page is full.
  std::optional<Spot> Place(int w, int h);
  void Clear() { shelves_.clear(), nextY_ = 0; }

 private:
  struct Shelf {
    int y, height, usedWidth;
  };
  int width_, height_;
  int nextY_ = 0;
  std::vector<Shelf> shelves_;
};

}  // namespace gh::present
