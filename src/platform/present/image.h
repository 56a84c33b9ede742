#pragma once
// An RGBA picture in memory, rows from the top, 8 bits a channel: what a
// frame read back from the GPU becomes and what image files load into.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gh::present {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, top row first

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  // x from the left, y from the top; outside the picture reads transparent black.
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);
};

// PNG of the picture; false (with `error` set) when the file cannot be written.
bool WritePng(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);
// Any format stb_image reads (PNG, JPEG, BMP, TGA, ...), as RGBA; none when unreadable.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes);
std::optional<Image> LoadImageFile(const std::filesystem::path& path);

}  // namespace gh::present
