#pragma once
// The loading view (window "loading", a singleton): layout
// "ui://CommonView/LoadingView" with a progress bar "progress" (0 to 100),
// packages Common, BackGround, CommonView and AnimDragonLogo, made at once.
//
// From its creation to its disposal it follows "START_PROGRESS_UPDATE" on
// Events.UIEvent, also while hidden: the payload is the progress as a
// fraction (any number: double, float or integer), shown as a whole
// percentage (truncated, clamped to 0..100) that the bar tweens to over half
// a second (quadratic ease-out) from where it stands; a new progress
// replaces a tween still running. A payload that is not a number is ignored
// with a warning. Each show starts the bar at 0.
#include <any>

#include "platform/framework/ui_window.h"
#include "platform/log/logger.h"

namespace gh::ui {
class GProgressBar;
}

namespace Game {

class UILoading : public gh::UIWindow {
 public:
  static constexpr float kTweenSeconds = 0.5f;

  UILoading();
  ~UILoading() override;

  void OnProgressUpdate(const std::any& progress);
  // The percentage a payload stands for; false when it is not a number.
  static bool ToPercent(const std::any& progress, int& percent);

 protected:
  void OnUIInit() override;
  void OnShown() override;
  void OnDispose() override;

 private:
  void StopListening();

  gh::ObjectRef<gh::ui::GProgressBar> _progress;
  bool listening_ = false;
  int lastLogged_ = -1;
  gh::Logger logger_{"UI"};
};

}  // namespace Game
