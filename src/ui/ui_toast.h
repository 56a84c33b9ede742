#pragma once
// The host's toast (the UI module's default toast, "ui://CommonView/Toast"):
// a toast label that spans the whole width of the UI each time it is shown,
// the children that spanned it included. Scripts make one with
// Game.UIToast.New() (lua_ui_windows.cpp).
#include "platform/framework/toast_label.h"

namespace Game {

class UIToast : public gh::ToastLabel {
 public:
  void OnToastInit() override;

 protected:
  void HandleAddedToStage() override;

 private:
  bool toastInitialised_ = false;
};

}  // namespace Game
