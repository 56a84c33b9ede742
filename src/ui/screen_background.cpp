/*
 * On each arrival on stage, makes the label full screen through the UI module and refits its
 * children.
 */
#include "ui/screen_background.h"

#include "platform/framework/ui_module.h"
#include "ui/covering_children.h"

namespace Game {

void ScreenBackground::ConstructFromXML(const nlohmann::json& xml) {
  GLabel::ConstructFromXML(xml);
}

void ScreenBackground::MakeFullScreenExt() {
  gh::UIModule* ui = gh::UIModule::Instance();
  if (!ui) return;
  // Read before the resize, since KeepChildrenCovering needs the old size.
  float w = width(), h = height();
  ui->MakeFullScreen(*this);
  KeepChildrenCovering(*this, w, h);
}

void ScreenBackground::HandleAddedToStage() {
  GLabel::HandleAddedToStage();
  MakeFullScreenExt();
}

}  // namespace Game
