#pragma once
// Two behaviours of the game's templates that work on the materials of the
// renderer on their own object:
//   DeemoUvAnimation   scrolls the main texture (offset per frame by speed ×
//                      frame time, or by speed × a curve of game time over a
//                      duration), after setting its tiling at wake-up;
//   RendererQueueEdit  sets the render queue of every material at its first
//                      frame (and again on SetRenderer).
// Both work on the renderer's own material instances, so other objects
// sharing the materials are left as they are.
#include "platform/engine/component.h"
#include "platform/log/logger.h"
#include "platform/math/animation_curve.h"

namespace gh {
class ComponentRegistry;
class Renderer;
}  // namespace gh

class DeemoUvAnimation : public gh::Behaviour {
 public:
  float fTilingX = 1;
  float fTilingY = 1;
  float fStartOffsetX = 0;
  float fStartOffsetY = 0;
  float fScrollSpeedX = 0;
  float fScrollSpeedY = 0;
  float fDurationTime = 0;
  gh::AnimationCurve scrollCurve = gh::AnimationCurve::Linear(0, 0, 1, 1);
  float offsetX = 0;
  float offsetY = 0;

  bool isEnable() const { return _isEnable; }
  // True enables the behaviour again; false stops the scrolling at the next frame.
  void SetIsEnable(bool enable);

  // One scroll step.
  void UpdateFrame();

  void Awake() override;
  void Update() override;

 private:
  bool _isEnable = true;
  gh::Logger logger_{"DeemoUvAnimation"};
};

class RendererQueueEdit : public gh::Behaviour {
 public:
  int RenderQueue = 2200;

  void SetRenderer();

  void Start() override { SetRenderer(); }

 private:
  gh::Logger logger_{"RendererQueueEdit"};
};

namespace Game {
// "DeemoUvAnimation" and "RendererQueueEdit" with their editor-set fields.
void RegisterUvAnimation(gh::ComponentRegistry& registry);
}  // namespace Game
