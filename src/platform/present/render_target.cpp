/*
 * Owns one colour texture that two framebuffers share, one with a depth buffer and one without.
 * Bind picks which of them is drawn into; since the colour is the same storage, ReadPixels and
 * BlitToWindow can read through the depth one whichever was used. The calls change the global
 * OpenGL framebuffer binding and do not put it back, so Bind must come again before more drawing
 * into the target.
 */
#include "platform/present/render_target.h"

#include <algorithm>
#include <cstring>

#include "platform/present/gl_context.h"

namespace gh::present {

// Sizes below 1 are raised to 1, so the storage is never empty and PlacementIn never divides by
// zero. The constructor leaves the colour-only framebuffer bound.
RenderTarget::RenderTarget(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      framebuffer_(GlObject::Make(GlKind::Framebuffer)),
      colourOnly_(GlObject::Make(GlKind::Framebuffer)),
      colour_(GlObject::Make(GlKind::Texture)),
      depth_(GlObject::Make(GlKind::Renderbuffer)) {
  // A texture given as BGRA keeps that layout (a renderbuffer would be RGBA).
  glBindTexture(GL_TEXTURE_2D, colour_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and this texture has only level 0, so without
  // this it would be incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw GlContextError("the offscreen framebuffer is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, colourOnly_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw GlContextError("the offscreen framebuffer is incomplete");
}

void RenderTarget::Bind(bool depth) const {
  glBindFramebuffer(GL_FRAMEBUFFER, depth ? framebuffer_.id() : colourOnly_.id());
  glViewport(0, 0, width_, height_);
}

Image RenderTarget::ReadPixels() const {
  Image image(width_, height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // OpenGL reads bottom row first; pictures are kept top row first.
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and then 1 and 3 change
  // places, and the middle row 2 stays.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = &image.pixels[static_cast<size_t>(y) * row];
    std::uint8_t* b = &image.pixels[static_cast<size_t>(height_ - 1 - y) * row];
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  // The scene's alpha is coverage bookkeeping, not transparency of the screen.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

RenderTarget::Placement RenderTarget::PlacementIn(int windowWidth, int windowHeight) const {
  // The smaller ratio wins, so neither side overflows. An 800 x 600 picture in a 1920 x 1080
  // window has ratios 2.4 and 1.8: it becomes 1440 x 1080, placed at x 240, y 0. Adding 0.5 rounds
  // to the nearest pixel.
  const double scale = std::min(static_cast<double>(windowWidth) / width_,
                                static_cast<double>(windowHeight) / height_);
  const int w = std::max(1, static_cast<int>(width_ * scale + 0.5));
  const int h = std::max(1, static_cast<int>(height_ * scale + 0.5));
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

void RenderTarget::BlitToWindow(int windowWidth, int windowHeight) const {
  const Placement p = PlacementIn(windowWidth, windowHeight);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, windowHeight);
  // Scissoring limits both clears and blits, so a rectangle left on from drawing would cut the
  // bars and the picture.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
  glBlitFramebuffer(0, 0, width_, height_, p.x, p.y, p.x + p.width, p.y + p.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

}  // namespace gh::present
