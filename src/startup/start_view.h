#pragma once
// The start (splash) screen: a behaviour beside a UI panel on the start
// scene. "start_view_show" on Events.UIEvent shows the panel (playing its
// "fadeIn" transition when it has one); it hides once both a hide was asked
// for ("start_view_hide") and MinViewSeconds of game time have passed since
// it was shown (or, before any show, since its first frame). A hide asked for
// stays asked for: a later show hides again at the end of its own minimum
// time. A missing panel or layout is a warning.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/log/logger.h"

namespace gh {
class ComponentRegistry;
namespace ui {
class UIPanel;
}
}  // namespace gh

namespace Game {

class StartView : public gh::Behaviour {
 public:
  static constexpr const char* SHOW = "start_view_show";
  static constexpr const char* HIDE = "start_view_hide";

  float MinViewSeconds = 2;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void ShowPanel();
  void OnCallHide();
  void CheckViewVisible();

  bool isViewTimeOut() const { return _isViewTimeOut; }
  bool isCalledClose() const { return _isCalledClose; }
  // The panel's UI exists and is visible.
  bool isVisible() const;

 private:
  gh::Routine MinViewTime();
  void StartMinViewTime();

  bool _isViewTimeOut = false;
  bool _isCalledClose = false;
  gh::ObjectRef<gh::ui::UIPanel> _panel;
  gh::RoutineHandle minViewTime_;
  double shownAt_ = 0;  // real time of the last show
  gh::Logger logger_{"Game"};
};

// "StartView" with the field "MinViewSeconds".
void RegisterStartView(gh::ComponentRegistry& registry);

}  // namespace Game
