#pragma once
// A UI filter that smears its target along one direction: the target is
// painted offscreen, and each painting is run through three multi-tap blits
// (a down-sample and two cone passes of growing reach) on temporary
// textures of the target's size before it goes on screen.
//
// The blits go to the world's render device; below a strength of 0.01 the
// filter leaves the painting as it is.
#include <cstdint>

#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/render_device.h"
#include "platform/ui/filter.h"

namespace gh {
class World;
}

namespace Game {

class RadialBlurFilter : public gh::ui::IFilter {
 public:
  // The UI toolkit's blur shader, which the blit material is made from.
  static constexpr const char* kBlurShader = "UI/BlurFilter";

  explicit RadialBlurFilter(gh::World& world) : world_(&world) {}
  ~RadialBlurFilter() override { Dispose(); }
  RadialBlurFilter(const RadialBlurFilter&) = delete;
  RadialBlurFilter& operator=(const RadialBlurFilter&) = delete;

  float blurSize = 1;
  gh::Vec2 direction{0, 1};

  gh::ui::DisplayObject* target() const override { return _target; }
  void SetTarget(gh::ui::DisplayObject* target) override;
  void Update() override {}
  void Dispose() override;

  // The blit steps: taps at d, 2d, 3d, 5d (d = direction) for the
  // down-sample, a·d, 2a·d, 3a·d, 5a·d with a = blurSize × iteration + 0.5
  // for a cone pass.
  void DownSample4x(const gh::TextureRef& source, const gh::TextureRef& dest);
  void FourTapCone(const gh::TextureRef& source, const gh::TextureRef& dest, int iteration);

  const gh::MaterialPtr& blitMaterial() const { return _blitMaterial; }

 private:
  void OnPaint();
  void Taps(const gh::TextureRef& source, const gh::TextureRef& dest, float reach);

  gh::World* world_;
  gh::ui::DisplayObject* _target = nullptr;
  gh::MaterialPtr _blitMaterial;
};

}  // namespace Game
