#pragma once
// A texture whose pixels live in memory, made and filled by scripts
// (Texture2D.New, SetPixel(s), LoadRawTextureData) and marked for upload
// with Apply. Pixels are 8 bits a channel, row 0 at the bottom; the format
// decides which channels are kept (RGB24 reads alpha 1, Alpha8 reads white
// with its alpha) and how raw data is laid out.
//
// Coordinates outside the texture wrap as its wrap modes say, for reads and
// writes alike. Sides are 1..kMaxSize, so a script's mistake cannot ask for
// more than 256 MB.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/texture.h"

namespace gh {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };

class Texture2D : public Texture {
 public:
  static constexpr int kMaxSize = 8192;

  // Throws std::invalid_argument for a side outside 1..kMaxSize.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
            bool mipChain = true);

  std::uint64_t id() const { return id_; }
  // "" unless set; materials name it by this.
  std::string name() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TextureFormat format() const { return format_; }
  int mipmapCount() const;
  bool isReadable() const { return readable_; }
  // Counts Apply calls: a viewer uploads the pixels when it changes.
  std::uint64_t version() const { return version_; }

  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  // u, v in 0..1 across the texture, filtered between the four nearest pixels.
  Color GetPixelBilinear(float u, float v) const;
  // Row by row from the bottom; SetPixels takes exactly width × height colours.
  std::vector<Color> GetPixels() const;
  void SetPixels(std::span<const Color> colors);
  // The pixels in the format's layout (RGBA32: r, g, b, a per pixel; ARGB32:
  // a, r, g, b; RGB24: r, g, b; Alpha8: a); loading takes exactly that size.
  std::vector<std::uint8_t> GetRawTextureData() const;
  void LoadRawTextureData(std::span<const std::uint8_t> data);
  // Marks the pixels for upload; makeNoLongerReadable ends reads and writes.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  // A new size (and format), the pixels cleared.
  void Reinitialize(int width, int height, TextureFormat format);

 private:
  static int BytesPerPixel(TextureFormat format);
  void CheckReadable() const;
  std::size_t Index(int x, int y) const;

  std::uint64_t id_;
  std::string name_;
  TextureFormat format_;
  bool mipChain_;
  bool readable_ = true;
  std::uint64_t version_ = 0;
  std::vector<std::uint8_t> rgba_;  // 4 bytes a pixel, whatever the format
};

}  // namespace gh
