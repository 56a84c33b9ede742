#pragma once
// An offscreen framebuffer: an RGBA colour buffer and a depth buffer of one
// size. Every frame is drawn into one, so that a screenshot reads exactly
// what was drawn and a window only has to show it. Frames that need no depth
// (a 2D scene) draw into the colour buffer alone: Mesa's software rasteriser
// takes its fast 8-bit path only without a depth buffer.
#include "platform/present/gl_object.h"
#include "platform/present/image.h"

namespace gh::present {

class RenderTarget {
 public:
  RenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Makes it the drawing target with a viewport over all of it, with the
  // depth buffer or without.
  void Bind(bool depth = true) const;
  // The colour buffer, top row first.
  Image ReadPixels() const;
  // Copies the picture into the window's framebuffer, scaled to fit inside
  // `windowWidth` x `windowHeight` with its aspect kept (black bars around).
  void BlitToWindow(int windowWidth, int windowHeight) const;
  // Where the picture lands in a window of that size: x, y, width, height
  // in window pixels from the bottom-left.
  struct Placement {
    int x, y, width, height;
  };
  Placement PlacementIn(int windowWidth, int windowHeight) const;

 private:
  int width_;
  int height_;
  GlObject framebuffer_;  // colour and depth
  GlObject colourOnly_;
  GlObject colour_;
  GlObject depth_;
};

}  // namespace gh::present
