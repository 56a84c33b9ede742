/*
 * Gives each render texture built from a size the next id of a process-wide atomic counter
 * starting at 1.
 */
#include "platform/render/render_texture.h"

#include <atomic>

namespace gh {

namespace {
std::uint64_t NextTextureId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height), id_(NextTextureId()), depth_(depth), format_(format) {}

}  // namespace gh
