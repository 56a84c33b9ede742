/*
 * Passes texture creation, release and blits to the current back end, and keeps a pool of idle
 * temporary textures in front of it. A temporary goes from GetTemporary to the caller and back
 * through ReleaseTemporary, staying created while it waits in the pool. The created_ flag on each
 * texture keeps repeated Create or Release calls from reaching the back end twice.
 */
#include "platform/render/render_device.h"

#include <algorithm>

#include "platform/render/scene_singleton.h"

namespace gh {

RenderDevice::RenderDevice() {
  SetBackend(std::make_unique<RecordingRenderBackend>());
}

RenderDevice::~RenderDevice() {
  // Members are destroyed after this body, so backend_ is still there to take the calls.
  for (auto& texture : idle_) Release(*texture);
}

RenderDevice& RenderDevice::Of(World& world) {
  return SceneSingletonOf<RenderDevice>(world, "RenderDevice");
}

void RenderDevice::Awake() {
  ClaimSceneSingleton(*this);
}
void RenderDevice::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

void RenderDevice::SetBackend(std::unique_ptr<RenderBackend> backend) {
  if (!backend) backend = std::make_unique<RecordingRenderBackend>();
  // Must be read before the move below, which leaves backend null.
  recording_ = dynamic_cast<RecordingRenderBackend*>(backend.get());
  backend_ = std::move(backend);
}

void RenderDevice::Create(RenderTexture& texture) {
  if (texture.created_) return;
  texture.created_ = true;
  backend_->CreateTexture(texture);
}

void RenderDevice::Release(RenderTexture& texture) {
  if (!texture.created_) return;
  texture.created_ = false;
  backend_->ReleaseTexture(texture);
}

RenderTexturePtr RenderDevice::GetTemporary(int width, int height, int depth,
                                            RenderTextureFormat format) {
  // Raised to 1 as the Texture constructor does; otherwise a request for 0x0 would never match the
  // pooled 1x1 texture it produced earlier.
  width = std::max(width, 1), height = std::max(height, 1);
  auto it = std::find_if(idle_.begin(), idle_.end(), [&](const RenderTexturePtr& t) {
    return t->width() == width && t->height() == height && t->depth() == depth &&
           t->format() == format;
  });
  RenderTexturePtr texture;
  if (it != idle_.end()) {
    // Still created from its earlier use, so it needs no Create and keeps its id and name.
    texture = std::move(*it);
    idle_.erase(it);
  } else {
    texture = std::make_shared<RenderTexture>(width, height, depth, format);
    texture->temporary_ = true;
    Create(*texture);
  }
  ++inUse_;
  return texture;
}

void RenderDevice::ReleaseTemporary(const RenderTexturePtr& texture) {
  if (!texture || !texture->temporary_) return;
  if (std::find(idle_.begin(), idle_.end(), texture) != idle_.end()) return;  // given back twice
  --inUse_;
  if (idle_.size() < kIdleTemporaries) {
    idle_.push_back(texture);
  } else {
    // With 16 already idle, the next one loses its GPU side instead of joining the pool.
    Release(*texture);
  }
}

void RenderDevice::Blit(const TextureRef& source, const TextureRef& dest,
                        const Material* material) {
  BlitCommand command{source, dest, material ? std::make_shared<Material>(*material) : nullptr, {}};
  backend_->Blit(command);
}

void RenderDevice::BlitMultiTap(const TextureRef& source, const TextureRef& dest,
                                const Material& material, std::span<const Vec2> offsets) {
  // The offsets are copied because a back end may keep the command after the caller's array is
  // gone, as the recording one does.
  BlitCommand command{source, dest, std::make_shared<Material>(material),
                      std::vector<Vec2>(offsets.begin(), offsets.end())};
  backend_->Blit(command);
}

}  // namespace gh
