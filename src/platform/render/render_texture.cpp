#include "platform/render/render_texture.h"

#include <algorithm>
#include <atomic>

namespace gh {

namespace {
std::uint64_t NextTextureId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : id_(NextTextureId()),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      depth_(depth),
      format_(format) {}

}  // namespace gh
