/*
 * Keeps a texture's pixels in memory as four bytes each, in the order red, green, blue, alpha,
 * whatever the format; the format decides which channels a write keeps and how raw data is packed.
 * Single pixels are reached through Index, which first wraps the coordinates by the texture's wrap
 * modes. Apply raises the version and can drop the pixels, after which reading or writing them
 * throws until Reinitialize sets up a new buffer.
 */
#include "platform/render/texture2d.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace gh {
namespace {

// Separate from the render textures' counter, so an id alone does not tell the two kinds apart.
std::uint64_t NextId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

void CheckSize(int width, int height) {
  if (width < 1 || height < 1 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize)
    throw std::invalid_argument("Texture2D size " + std::to_string(width) + "x" +
                                std::to_string(height) + " is outside 1.." +
                                std::to_string(Texture2D::kMaxSize));
}

// Rounds to the nearest step: 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float channel) {
  if (!(channel > 0)) return 0;  // NaN too
  if (channel >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

int Wrap(int i, int size, TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp:
      return std::clamp(i, 0, size - 1);
    case TextureWrapMode::Mirror: {
      int period = 2 * size;
      // A remainder of a negative number is negative or zero in C++, hence the added period. With
      // size 4 the period is 8: -1 gives 7 and then pixel 0, and 4 gives pixel 3, so the edge
      // pixel shows twice in a row.
      int m = ((i % period) + period) % period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      // With size 4, -1 maps to 0 and -3 to 2; from -5 downwards the last pixel, 3, repeats.
      int m = i < 0 ? -(i + 1) : i;  // not -i - 1: -INT_MIN overflows
      return std::min(m, size - 1);
    }
    case TextureWrapMode::Repeat:
      break;
  }
  // With size 4, -1 becomes 3 and 5 becomes 1.
  return ((i % size) + size) % size;
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height), id_(NextId()), format_(format), mipChain_(mipChain) {
  // The base constructor has already raised sizes below 1, but the caller's own values go on from
  // here, so a width of 0 still throws.
  Reinitialize(width, height, format);
}

int Texture2D::mipmapCount() const {
  if (!mipChain_) return 1;
  // Counts the halvings of the longer side down to 1, itself included: 256 gives 9 levels, and so
  // does 300.
  return std::bit_width(static_cast<unsigned>(std::max(width(), height())));
}

// Applies to raw data only; rgba_ takes four bytes per pixel in every format.
int Texture2D::BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8:
      return 1;
    case TextureFormat::RGB24:
      return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
      break;
  }
  return 4;
}

void Texture2D::CheckReadable() const {
  if (!readable_) throw std::runtime_error("Texture '" + name_ + "' is not readable");
}

std::size_t Texture2D::Index(int x, int y) const {
  x = Wrap(x, width(), wrapModeU);
  y = Wrap(y, height(), wrapModeV);
  // The cast makes the product a size_t rather than an int. In a texture 4 wide, pixel (1, 2)
  // starts at byte (2 * 4 + 1) * 4 = 36.
  return (static_cast<std::size_t>(y) * width() + x) * 4;
}

Color Texture2D::GetPixel(int x, int y) const {
  CheckReadable();
  const std::uint8_t* p = &rgba_[Index(x, y)];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  CheckReadable();
  std::uint8_t* p = &rgba_[Index(x, y)];
  switch (format_) {
    case TextureFormat::Alpha8:
      // Channels the format drops are stored as 255, the same fill Reinitialize uses, so they read
      // back as 1.
      p[0] = p[1] = p[2] = 255;
      p[3] = ToByte(color.a);
      break;
    case TextureFormat::RGB24:
      p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b), p[3] = 255;
      break;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
      p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b);
      p[3] = ToByte(color.a);
      break;
  }
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  CheckReadable();
  // NaN would pass through the clamp unchanged, and casting it to int is undefined.
  if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
  // Clamped far from the texture first: wrapping is periodic, and the cast must not overflow.
  const float fx = std::clamp(u * width() - 0.5f, -1e6f, 1e6f);
  const float fy = std::clamp(v * height() - 0.5f, -1e6f, 1e6f);
  // Pixel centres lie at half steps: on a width of 4, u = 0.5 gives fx = 1.5, an even blend of
  // pixels 1 and 2. Flooring matters below zero: u = 0 gives -0.5, so x is -1 with tx 0.5, and the
  // wrap mode picks that neighbour.
  const int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
  const float tx = fx - x, ty = fy - y;
  Color bottom = Mix(GetPixel(x, y), GetPixel(x + 1, y), tx);
  Color top = Mix(GetPixel(x, y + 1), GetPixel(x + 1, y + 1), tx);
  return Mix(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const {
  CheckReadable();
  std::vector<Color> colors;
  colors.reserve(rgba_.size() / 4);
  for (std::size_t i = 0; i < rgba_.size(); i += 4)
    colors.push_back(
        {rgba_[i] / 255.0f, rgba_[i + 1] / 255.0f, rgba_[i + 2] / 255.0f, rgba_[i + 3] / 255.0f});
  return colors;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
  CheckReadable();
  const std::size_t count = static_cast<std::size_t>(width()) * height();
  // Checked before the loop, so a wrong count changes no pixel.
  if (colors.size() != count)
    throw std::invalid_argument("SetPixels needs " + std::to_string(count) + " colours, got " +
                                std::to_string(colors.size()));
  // Colours run row by row from y = 0: with a width of 4, colour 6 lands at x = 2, y = 1.
  for (std::size_t i = 0; i < count; ++i)
    SetPixel(static_cast<int>(i % width()), static_cast<int>(i / width()), colors[i]);
}

std::vector<std::uint8_t> Texture2D::GetRawTextureData() const {
  CheckReadable();
  const int bpp = BytesPerPixel(format_);
  std::vector<std::uint8_t> data;
  data.reserve(rgba_.size() / 4 * bpp);
  for (std::size_t i = 0; i < rgba_.size(); i += 4) {
    const std::uint8_t* p = &rgba_[i];
    switch (format_) {
      case TextureFormat::Alpha8:
        data.push_back(p[3]);
        break;
      case TextureFormat::RGB24:
        data.insert(data.end(), p, p + 3);
        break;
      case TextureFormat::RGBA32:
        data.insert(data.end(), p, p + 4);
        break;
      case TextureFormat::ARGB32:
        // Alpha comes first in the raw bytes only; in rgba_ this format is laid out like RGBA32.
        data.insert(data.end(), {p[3], p[0], p[1], p[2]});
        break;
    }
  }
  return data;
}

void Texture2D::LoadRawTextureData(std::span<const std::uint8_t> data) {
  CheckReadable();
  const int bpp = BytesPerPixel(format_);
  // A 4x2 texture holds 32 bytes in rgba_, so 8 pixels; as RGB24 it needs 24 bytes of input.
  const std::size_t expected = rgba_.size() / 4 * bpp;
  if (data.size() != expected)
    throw std::invalid_argument("LoadRawTextureData needs " + std::to_string(expected) +
                                " bytes, got " + std::to_string(data.size()));
  // Two cursors move together: px by four bytes through the stored pixels, in by the format's own
  // pixel size.
  for (std::size_t px = 0, in = 0; px < rgba_.size(); px += 4, in += bpp) {
    std::uint8_t* p = &rgba_[px];
    const std::uint8_t* s = &data[in];
    switch (format_) {
      case TextureFormat::Alpha8:
        p[0] = p[1] = p[2] = 255, p[3] = s[0];
        break;
      case TextureFormat::RGB24:
        p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = 255;
        break;
      case TextureFormat::RGBA32:
        p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = s[3];
        break;
      case TextureFormat::ARGB32:
        // Undoes the reordering in GetRawTextureData, so data read out loads back unchanged.
        p[0] = s[1], p[1] = s[2], p[2] = s[3], p[3] = s[0];
        break;
    }
  }
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  CheckReadable();
  // The pixel setters leave version_ alone, so edits show in it only after this call.
  ++version_;
  if (makeNoLongerReadable) {
    // Has to change along with the buffer: Index still works from the width and height, which an
    // empty rgba_ no longer covers.
    readable_ = false;
    rgba_ = {};
  }
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
  // Size and format are both checked before any member changes, so a rejected call leaves the
  // texture's earlier state intact. SetSize alone would quietly turn 0 into 1.
  CheckSize(width, height);
  if (format != TextureFormat::Alpha8 && format != TextureFormat::RGB24 &&
      format != TextureFormat::RGBA32 && format != TextureFormat::ARGB32)
    throw std::invalid_argument("unsupported texture format " +
                                std::to_string(static_cast<int>(format)));
  SetSize(width, height);
  format_ = format;
  // Also brings back a texture that Apply made unreadable, with fresh contents rather than the old
  // ones.
  readable_ = true;
  // Zeroes mean transparent black for the four-channel formats; after the fills below, RGB24
  // starts as opaque black and Alpha8 as transparent white.
  rgba_.assign(static_cast<std::size_t>(width) * height * 4, 0);
  // Channels the format does not keep read as 1.
  if (format_ == TextureFormat::RGB24) {
    for (std::size_t i = 0; i < rgba_.size(); i += 4) rgba_[i + 3] = 255;
  } else if (format_ == TextureFormat::Alpha8) {
    for (std::size_t i = 0; i < rgba_.size(); i += 4) rgba_[i] = rgba_[i + 1] = rgba_[i + 2] = 255;
  }
}

}  // namespace gh
