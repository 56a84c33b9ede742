/*
 * Both behaviours loop over the materials of the renderer on their own object. Scrolling adds to
 * offsetX and offsetY and writes the start offset plus that sum, so the running position is kept
 * in the component and not read back from a material. SetIsEnable and Update share _isEnable: once
 * it is false, the next Update scrolls no more and disables the behaviour.
 */
#include "effects/uv_animation.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/renderer.h"

namespace {

// Returns null after the warning, and the callers then skip their work.
gh::Renderer* RendererOf(gh::Component& self, const gh::Logger& logger) {
  gh::Renderer* renderer = self.gameObject().GetComponent<gh::Renderer>();
  if (!renderer) logger.Warning("'{0}' has no renderer to work on", self.gameObject().name());
  return renderer;
}

}  // namespace

void DeemoUvAnimation::Awake() {
  if (gh::Renderer* renderer = RendererOf(*this, logger_))
    for (const gh::MaterialPtr& material : renderer->materials())
      material->SetMainTextureScale({fTilingX, fTilingY});
}

void DeemoUvAnimation::SetIsEnable(bool enable) {
  _isEnable = enable;
  // Update may already have disabled the behaviour, and then the flag alone would not start it
  // again.
  if (enable) SetEnabled(true);
}

void DeemoUvAnimation::Update() {
  if (_isEnable)
    UpdateFrame();
  else
    SetEnabled(false);
}

void DeemoUvAnimation::UpdateFrame() {
  if (fDurationTime < 0) {
    logger_.Error("'fDurationTime' is wrong!");
    return;
  }
  // Zero selects steady scrolling and keeps zero out of the division below: a speed of 0.5 over a
  // 0.02 s frame adds 0.01.
  if (fDurationTime == 0) {
    const float dt = world().time().deltaTime;
    offsetX += fScrollSpeedX * dt;
    offsetY += fScrollSpeedY * dt;
  } else {
    // Here the speed is a step per frame weighted by the curve: with a duration of 4, game time 2
    // reads the curve at 0.5, where the default linear curve gives half the speed.
    const float k = scrollCurve.Evaluate(static_cast<float>(world().time().time) / fDurationTime);
    offsetX += fScrollSpeedX * k;
    offsetY += fScrollSpeedY * k;
  }
  // Looked up without the helper, whose warning would be repeated every frame. The offsets have
  // advanced by now even if there is no renderer.
  gh::Renderer* renderer = gameObject().GetComponent<gh::Renderer>();
  if (!renderer) return;
  for (const gh::MaterialPtr& material : renderer->materials())
    material->SetMainTextureOffset({fStartOffsetX + offsetX, fStartOffsetY + offsetY});
}

void RendererQueueEdit::SetRenderer() {
  if (gh::Renderer* renderer = RendererOf(*this, logger_))
    for (const gh::MaterialPtr& material : renderer->materials())
      material->SetRenderQueue(RenderQueue);
}

namespace Game {

void RegisterUvAnimation(gh::ComponentRegistry& registry) {
  registry.Register<DeemoUvAnimation>("DeemoUvAnimation")
      .Field("fTilingX", &DeemoUvAnimation::fTilingX)
      .Field("fTilingY", &DeemoUvAnimation::fTilingY)
      .Field("fStartOffsetX", &DeemoUvAnimation::fStartOffsetX)
      .Field("fStartOffsetY", &DeemoUvAnimation::fStartOffsetY)
      .Field("fScrollSpeedX", &DeemoUvAnimation::fScrollSpeedX)
      .Field("fScrollSpeedY", &DeemoUvAnimation::fScrollSpeedY)
      .Field("fDurationTime", &DeemoUvAnimation::fDurationTime)
      .Custom("scrollCurve", [](DeemoUvAnimation& self, const gh::Json& j, gh::FieldContext&) {
        // Turns the curve parser's exception into a FieldError, keeping its text.
        try {
          self.scrollCurve = gh::AnimationCurve::FromJson(j);
        } catch (const std::invalid_argument& e) {
          throw gh::FieldError(e.what());
        }
      });
  registry.Register<RendererQueueEdit>("RendererQueueEdit")
      .Field("RenderQueue", &RendererQueueEdit::RenderQueue);
}

}  // namespace Game
