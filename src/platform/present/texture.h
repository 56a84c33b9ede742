#pragma once
// A 2D texture on the GPU, uploaded from an RGBA picture (or one channel,
// for glyph coverage). Colour textures are stored blue first (BGRA), the
// one layout Mesa's software rasteriser samples on its fast 8-bit path.
#include "platform/present/gl_object.h"
#include "platform/present/image.h"

namespace gh::present {

enum class TextureWrap { Clamp, Repeat };

class Texture {
 public:
  Texture() = default;
  // RGBA; mipmapped when `wrap` is Repeat (mesh textures seen at a slant).
  Texture(const Image& image, TextureWrap wrap);
  // An empty texture of one channel (GL_R8), filled later with Update.
  static Texture SingleChannel(int width, int height);
  // An empty RGBA texture, filled later with Update.
  static Texture Rgba(int width, int height);

  // Writes `pixels` (one or four bytes a pixel, as the texture has) at x, y (from the top).
  void Update(int x, int y, int width, int height, const std::uint8_t* pixels);

  GLuint id() const { return texture_.id(); }
  int width() const { return width_; }
  int height() const { return height_; }
  explicit operator bool() const { return static_cast<bool>(texture_); }

 private:
  GlObject texture_;
  int width_ = 0;
  int height_ = 0;
  GLenum format_ = GL_BGRA;
};

}  // namespace gh::present
