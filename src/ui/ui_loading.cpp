/*
 * Turns progress events into the movement of a progress bar. OnUIInit finds the bar and
 * subscribes, each event goes through ToPercent to a tween, and StopListening ends the
 * subscription from disposal or the destructor, whichever comes first.
 */
#include "ui/ui_loading.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/ui_module.h"
#include "platform/ui/gprogressbar.h"
#include "startup/events.h"
#include "ui/fit_to_area.h"

namespace Game {

UILoading::UILoading()
    : UIWindow({"ui://CommonView/LoadingView",
                {"Common", "BackGround", "CommonView", "AnimDragonLogo"},
                gh::WindowOpen::Sync,
                true}) {}

UILoading::~UILoading() {
  StopListening();
}

void UILoading::OnUIInit() {
  gh::ui::GComponent* content = contentPane();
  if (content && module()) {
    const gh::ui::GComponent& area = module()->Layer(layer());
    FitToArea(*content, area.width(), area.height(), FitMode::Fill);
  }
  _progress = content ? content->GetChild<gh::ui::GProgressBar>("progress") : nullptr;
  if (!_progress)
    logger_.Warning("loading: {0} has no progress bar \"progress\"", spec().layoutUrl);
  // The handler captures this, so the same key must reach RemoveListener before the object goes.
  Events::UIEvent().AddListener(EventNames::StartProgressUpdate, gh::ListenerKey{this, 0},
                                [this](const gh::EventPayload& p) { OnProgressUpdate(p); });
  listening_ = true;
}

void UILoading::OnShown() {
  if (gh::ui::GProgressBar* bar = _progress.Get()) bar->SetValue(0);
}

void UILoading::OnDispose() {
  StopListening();
}

void UILoading::StopListening() {
  if (listening_) Events::UIEvent().RemoveListener(EventNames::StartProgressUpdate, {this, 0});
  listening_ = false;
}

bool UILoading::ToPercent(const std::any& progress, int& percent) {
  double p = 0;
  if (const auto* f = std::any_cast<float>(&progress)) {
    // 0.29f times 100 rounds to 29 in float; widened to double first it would give 28.9999992 and
    // be cut to 28.
    p = *f * 100.0f;  // in float, as a float payload was meant
  } else if (gh::PayloadAsDouble(progress, p) && !std::isnan(p)) {
    p *= 100;
  } else {
    return false;
  }
  // A NaN would pass through the clamp, and its cast to int is undefined. Infinity ends at 100 and
  // -0.2 at 0.
  if (std::isnan(p)) return false;
  percent = static_cast<int>(std::trunc(std::clamp(p, 0.0, 100.0)));
  return true;
}

void UILoading::OnProgressUpdate(const std::any& progress) {
  gh::ui::GProgressBar* bar = _progress.Get();
  if (!bar) return;
  int percent = 0;
  if (!ToPercent(progress, percent)) {
    logger_.Warning("loading: progress that is not a number ignored");
    return;
  }
  // A percentage repeated in a row is logged once, and a first 0 is logged too since lastLogged_
  // starts at -1; the tween starts each time.
  if (percent != lastLogged_) logger_.Info("loading: progress {0}%", percent);
  lastLogged_ = percent;
  bar->TweenValue(percent, kTweenSeconds)->SetEase(gh::ui::EaseType::QuadOut);
}

}  // namespace Game
