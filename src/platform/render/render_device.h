#pragma once
// The world's render device: what carries out the commands that are not
// "draw the scene" — creating and releasing render textures, temporary
// textures from a pool, and blits (copying a texture into another through
// a material, with the tap offsets of a multi-tap blit).
//
// The back end does the work. The recording back end, the default, keeps
// every command, so tests (and a headless run) can see what an effect did;
// a GPU back end of the presentation layer replaces it and carries them out.
//
// Textures are named (TextureRef): a render texture by its name, an
// offscreen painting of the UI by "UIPainting:<id>", an image of the patch
// by its resource name.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"

namespace gh {

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

struct TextureRef {
  std::string name;
  int width = 0;
  int height = 0;

  static TextureRef Of(const RenderTexture& texture) {
    return {texture.name(), texture.width(), texture.height()};
  }
  static TextureRef UIPainting(std::uint64_t id, int width, int height) {
    return {"UIPainting:" + std::to_string(id), width, height};
  }
};

struct BlitCommand {
  TextureRef source;
  TextureRef dest;
  // The material's state when the blit was issued (none: a plain copy).
  std::shared_ptr<const Material> material;
  // Texture-coordinate offsets of a multi-tap blit, in texels; empty for a plain blit.
  std::vector<Vec2> offsets;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void CreateTexture(const RenderTexture& texture) = 0;
  virtual void ReleaseTexture(const RenderTexture& texture) = 0;
  virtual void Blit(const BlitCommand& command) = 0;
};

class RecordingRenderBackend : public RenderBackend {
 public:
  void CreateTexture(const RenderTexture& texture) override { created.push_back(texture.id()); }
  void ReleaseTexture(const RenderTexture& texture) override { released.push_back(texture.id()); }
  void Blit(const BlitCommand& command) override { blits.push_back(command); }

  std::vector<std::uint64_t> created;
  std::vector<std::uint64_t> released;
  std::vector<BlitCommand> blits;
};

class RenderDevice : public Component {
 public:
  // Idle temporary textures kept for reuse.
  static constexpr std::size_t kIdleTemporaries = 16;

  RenderDevice();
  ~RenderDevice() override;
  static RenderDevice& Of(World& world);

  RenderBackend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<RenderBackend> backend);
  // The recording back end when it is the one in use, else null.
  RecordingRenderBackend* recording() { return recording_; }

  // Makes the texture's GPU side (again after Release).
  void Create(RenderTexture& texture);
  void Release(RenderTexture& texture);

  // A created texture of that size and format, reused from the pool when
  // one is idle; give it back with ReleaseTemporary.
  RenderTexturePtr GetTemporary(int width, int height, int depth = 0,
                                RenderTextureFormat format = RenderTextureFormat::ARGB32);
  void ReleaseTemporary(const RenderTexturePtr& texture);
  // Temporary textures handed out and not yet given back.
  int temporariesInUse() const { return inUse_; }

  void Blit(const TextureRef& source, const TextureRef& dest, const Material* material = nullptr);
  void BlitMultiTap(const TextureRef& source, const TextureRef& dest, const Material& material,
                    std::span<const Vec2> offsets);

  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<RenderBackend> backend_;
  RecordingRenderBackend* recording_ = nullptr;
  std::vector<RenderTexturePtr> idle_;
  int inUse_ = 0;
};

}  // namespace gh
