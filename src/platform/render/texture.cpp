/*
 * Holds a texture's size, raising each side to at least 1 when built or resized.
 */
#include "platform/render/texture.h"

#include <algorithm>

namespace gh {

Texture::Texture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {}

void Texture::SetSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

}  // namespace gh
