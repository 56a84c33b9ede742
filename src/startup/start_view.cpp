/*
 * Shows and hides the start screen in answer to two UI events. Two flags, one set by the
 * minimum-time routine and one by the hide event, meet in CheckViewVisible, which hides the panel
 * once both are set.
 */
#include "startup/start_view.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"
#include "platform/ui/gcomponent.h"
#include "platform/ui/transition.h"
#include "platform/ui/ui_panel.h"
#include "startup/events.h"
#include "ui/fit_to_area.h"

namespace Game {

void StartView::Awake() {
  _panel = gameObject().GetComponent<gh::ui::UIPanel>();
  if (!_panel) logger_.Warning("start view: {0} has no UI panel", gameObject().name());
}

void StartView::OnEnable() {
  // The key {this, 0} must be the same in OnDisable, or the lambda holding this would stay
  // registered.
  Events::UIEvent().AddListener(SHOW, {this, 0}, [this](const gh::EventPayload&) { ShowPanel(); });
  Events::UIEvent().AddListener(HIDE, {this, 0}, [this](const gh::EventPayload&) { OnCallHide(); });
}

void StartView::OnDisable() {
  Events::UIEvent().RemoveListener(SHOW, {this, 0});
  Events::UIEvent().RemoveListener(HIDE, {this, 0});
}

void StartView::Start() {
  // A show that came before the first frame has already started the countdown, which is left
  // running.
  if (!world().routines().IsRunning(minViewTime_)) StartMinViewTime();
}

void StartView::StartMinViewTime() {
  minViewTime_ = StartRoutine(MinViewTime());
}

gh::Routine StartView::MinViewTime() {
  co_await gh::Seconds{MinViewSeconds};
  _isViewTimeOut = true;
  CheckViewVisible();
}

void StartView::OnCallHide() {
  if (isVisible()) logger_.Info("start view: hide asked for");
  _isCalledClose = true;
  CheckViewVisible();
}

bool StartView::isVisible() const {
  const gh::ui::UIPanel* panel = _panel.Get();
  const gh::ui::GComponent* ui = panel ? panel->ui() : nullptr;
  return ui && ui->visible();
}

void StartView::CheckViewVisible() {
  // Both paths end here and the later one hides: with a minimum of 2 s, a hide asked for at 0.8 s
  // returns here, and the routine's own check at 2 s hides the view.
  if (!_isViewTimeOut || !_isCalledClose || !isVisible()) return;
  _panel->ui()->SetVisible(false);
  logger_.Info("start view hidden after {0:.2f} s", world().time().unscaledTime - shownAt_);
}

void StartView::ShowPanel() {
  // An older countdown would end the new show early: shown at 0 s and again at 1.5 s, it would set
  // the flag at 2 s instead of 3.5 s.
  StopAllRoutines();
  // The minimum time counts from each show.
  _isViewTimeOut = false;
  StartMinViewTime();
  gh::ui::UIPanel* panel = _panel.Get();
  if (!panel) return;
  try {
    panel->CreateUI();
  } catch (const std::exception& e) {
    logger_.Warning("start view: {0}", e.what());
    return;
  }
  gh::ui::GComponent* ui = panel->ui();
  if (!ui) return;
  if (const gh::ui::GComponent* screen = ui->parent())
    FitToArea(*ui, screen->width(), screen->height(), FitMode::Fill);
  ui->SetVisible(true);
  shownAt_ = world().time().unscaledTime;
  logger_.Info("start view shown");
  if (gh::ui::Transition* fadeIn = ui->GetTransition("fadeIn")) fadeIn->Play();
}

void RegisterStartView(gh::ComponentRegistry& registry) {
  registry.Register<StartView>("StartView").Field("MinViewSeconds", &StartView::MinViewSeconds);
}

}  // namespace Game
