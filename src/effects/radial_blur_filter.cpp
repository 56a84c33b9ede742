/*
 * Hooks the target's paint event and reworks its offscreen painting: a first pass into a temporary
 * texture, two more from one temporary to the next, then a blit back into the painting itself.
 * SetTarget takes painting mode, the paint callback and the material; Dispose gives back all
 * three, finding the callback by the same id.
 */
#include "effects/radial_blur_filter.h"

#include <array>

#include "platform/ui/display_object.h"

namespace Game {

void RadialBlurFilter::SetTarget(gh::ui::DisplayObject* target) {
  // The same target again must not enter painting mode twice. A different one releases the old
  // target first, and null only releases.
  if (target == _target) return;
  Dispose();
  if (!target) return;
  _target = target;
  _target->EnterPaintingMode();
  _target->onPaint.Add(
      gh::Callback<void()>([this] { OnPaint(); }, gh::CallbackId{this, nullptr, 0}));
  _blitMaterial = std::make_shared<gh::Material>(kBlurShader, "RadialBlur");
}

void RadialBlurFilter::Dispose() {
  if (!_target) return;
  _target->onPaint.Remove(gh::CallbackId{this, nullptr, 0});
  _target->LeavePaintingMode();
  _target = nullptr;
  _blitMaterial.reset();
}

void RadialBlurFilter::Taps(const gh::TextureRef& source, const gh::TextureRef& dest, float reach) {
  if (!_blitMaterial) return;
  const gh::Vec2 d = direction * reach;
  const std::array<gh::Vec2, 4> offsets{d, d * 2.0f, d * 3.0f, d * 5.0f};
  gh::RenderDevice::Of(*world_).BlitMultiTap(source, dest, *_blitMaterial, offsets);
}

void RadialBlurFilter::DownSample4x(const gh::TextureRef& source, const gh::TextureRef& dest) {
  Taps(source, dest, 1.0f);
}

void RadialBlurFilter::FourTapCone(const gh::TextureRef& source, const gh::TextureRef& dest,
                                   int iteration) {
  // With blurSize 1 the two passes reach 0.5 and 1.5. Without the added 0.5 the first pass, at
  // iteration 0, would put its four taps on one point.
  Taps(source, dest, blurSize * static_cast<float>(iteration) + 0.5f);
}

void RadialBlurFilter::OnPaint() {
  if (!_target || blurSize < 0.01f) return;
  const gh::ui::PaintingTexture& painting = _target->paintingTexture();
  const gh::TextureRef source =
      gh::TextureRef::UIPainting(painting.id, painting.width, painting.height);
  gh::RenderDevice& device = gh::RenderDevice::Of(*world_);
  gh::RenderTexturePtr tmp = device.GetTemporary(painting.width, painting.height, 0);
  DownSample4x(source, gh::TextureRef::Of(*tmp));
  for (int iteration = 0; iteration < 2; ++iteration) {
    // Each pass reads one texture and writes another, so it takes a new temporary and gives the
    // old one back once it has been read.
    gh::RenderTexturePtr dest = device.GetTemporary(painting.width, painting.height, 0);
    FourTapCone(gh::TextureRef::Of(*tmp), gh::TextureRef::Of(*dest), iteration);
    device.ReleaseTemporary(tmp);
    tmp = std::move(dest);
  }
  device.Blit(gh::TextureRef::Of(*tmp), source);
  device.ReleaseTemporary(tmp);
}

}  // namespace Game
