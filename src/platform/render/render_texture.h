#pragma once
// Render textures: images a camera or a blit draws into, named so that
// materials can show them ("RenderTexture:<id>" as a texture name).
//
// A texture is only a description until it is created on the world's
// render device (RenderDevice::Create, or GetTemporary for a pooled one);
// the device's back end makes the GPU side, or records it.
#include <cstdint>
#include <string>

#include "platform/render/texture.h"

namespace gh {

enum class RenderTextureFormat { ARGB32 = 0, Default = 7, Depth = 1 };

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 0,
                RenderTextureFormat format = RenderTextureFormat::ARGB32);

  std::uint64_t id() const { return id_; }
  // What a material names to show this texture.
  std::string name() const override { return "RenderTexture:" + std::to_string(id_); }
  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }

  int antiAliasing = 1;  // samples per pixel: 1, 2, 4 or 8

  bool created() const { return created_; }
  bool temporary() const { return temporary_; }

 private:
  friend class RenderDevice;
  std::uint64_t id_;
  int depth_;
  RenderTextureFormat format_;
  bool created_ = false;
  bool temporary_ = false;
};

}  // namespace gh
