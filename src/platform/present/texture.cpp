/*
 * Creates textures from pictures or as zeroed pages, and writes rectangles into them. Callers give
 * rows from the top, with colour as RGBA; each upload turns the rows over and colour goes out as
 * BGRA. format_ keeps the upload layout, by which Update tells one byte per pixel from four.
 * Creating or updating a texture leaves it bound to GL_TEXTURE_2D with an unpack alignment of 1.
 */
#include "platform/present/texture.h"

#include <algorithm>
#include <vector>

namespace gh::present {
namespace {

// Acts on the bound texture, so callers bind first. GL's default minifying filter expects mipmaps,
// and a texture without them would be incomplete, so the filter must be set in both cases.
void Parameters(TextureWrap wrap, bool mipmaps) {
  GLint mode = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Rows of RGBA pictures (top first) in the texture's order: bottom first,
// blue first.
std::vector<std::uint8_t> TextureRows(const std::uint8_t* pixels, int width, int height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<std::uint8_t> out(row * height);
  for (int y = 0; y < height; ++y) {
    // With a height of 3, output row 0 comes from input row 2. A red pixel 255, 0, 0, 255 is
    // written as 0, 0, 255, 255.
    const std::uint8_t* from = pixels + static_cast<size_t>(height - 1 - y) * row;
    std::uint8_t* to = &out[static_cast<size_t>(y) * row];
    for (size_t i = 0; i < row; i += 4) {
      to[i] = from[i + 2];
      to[i + 1] = from[i + 1];
      to[i + 2] = from[i];
      to[i + 3] = from[i + 3];
    }
  }
  return out;
}

}  // namespace

Texture::Texture(const Image& image, TextureWrap wrap)
    : texture_(GlObject::Make(GlKind::Texture)), width_(image.width), height_(image.height) {
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Pictures are kept top row first; texture coordinates run from the bottom.
  // The unsized format lets the driver keep the BGRA layout it is given.
  const std::vector<std::uint8_t> rows =
      TextureRows(image.pixels.data(), image.width, image.height);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               rows.data());
  const bool mipmaps = wrap == TextureWrap::Repeat;
  // The smaller levels are made from the one just uploaded, so this must follow glTexImage2D.
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  Parameters(wrap, mipmaps);
}

Texture Texture::SingleChannel(int width, int height) {
  Texture t;
  t.texture_ = GlObject::Make(GlKind::Texture);
  t.width_ = width, t.height_ = height, t.format_ = GL_RED;
  glBindTexture(GL_TEXTURE_2D, t.id());
  // Without data GL would leave the contents undefined; zeros make the unused parts of a page read
  // as no coverage.
  std::vector<std::uint8_t> zeros(static_cast<size_t>(width) * height, 0);
  // GL's default alignment of 4 would take a row of 5 one-byte texels to be 8 bytes long and read
  // the rows askew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  Parameters(TextureWrap::Clamp, false);
  return t;
}

Texture Texture::Rgba(int width, int height) {
  Texture t;
  t.texture_ = GlObject::Make(GlKind::Texture);
  t.width_ = width, t.height_ = height, t.format_ = GL_BGRA;
  glBindTexture(GL_TEXTURE_2D, t.id());
  // Zeroed texels are fully transparent until Update fills them.
  std::vector<std::uint8_t> zeros(static_cast<size_t>(width) * height * 4, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               zeros.data());
  Parameters(TextureWrap::Clamp, false);
  return t;
}

// The rectangle is measured from the texture's top left and must lie inside it, or GL rejects the
// write. pixels must hold width * height texels without gaps, of one byte for GL_RED and four
// otherwise.
void Texture::Update(int x, int y, int width, int height, const std::uint8_t* pixels) {
  // Rows arrive top first; the texture's row 0 is at the bottom.
  std::vector<std::uint8_t> flipped;
  if (format_ == GL_RED) {
    const size_t row = static_cast<size_t>(width);
    flipped.resize(row * height);
    for (int r = 0; r < height; ++r)
      std::copy_n(pixels + static_cast<size_t>(r) * row, row,
                  &flipped[static_cast<size_t>(height - 1 - r) * row]);
  } else {
    flipped = TextureRows(pixels, width, height);
  }
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL wants the lowest row of the rectangle, counted from the bottom: 12 rows at y 0 in a texture
  // 2048 high begin at row 2036.
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, height_ - y - height, width, height, format_,
                  GL_UNSIGNED_BYTE, flipped.data());
}

}  // namespace gh::present
