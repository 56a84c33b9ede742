/*
 * Reads and writes single pixels with bounds checks, and converts between pictures in memory and
 * image files through stb. Loading from a path reads the whole file and hands its bytes to the
 * decoder, so both ways in fail alike, with an empty optional.
 */
#include "platform/present/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace gh::present {

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Widened before multiplying, so large pictures don't overflow int. In a picture 100 wide, (2,
  // 1) starts at byte 408.
  const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

bool WritePng(const Image& image, const std::filesystem::path& path, std::string* error) {
  if (image.empty()) {
    if (error) *error = "empty image";
    return false;
  }
  std::error_code ec;
  // A failure here isn't reported by itself; it shows when the write below fails.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                      image.width * 4)) {
    if (error) *error = "cannot write '" + path.string() + "'";
    return false;
  }
  return true;
}

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes) {
  // stb takes the length as an int, hence the upper limit.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // The final 4 forces four channels whatever the file holds, which matches the size of the pixels
  // copied below.
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
      stbi_image_free);
  if (!data || w <= 0 || h <= 0) return std::nullopt;
  Image image(w, h);
  std::copy_n(data.get(), image.pixels.size(), image.pixels.begin());
  return image;
}

std::optional<Image> LoadImageFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return DecodeImage(bytes);
}

}  // namespace gh::present
