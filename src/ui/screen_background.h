#pragma once
// The background of the host's UI (the package item
// "ui://BackGround/BackGround"): whenever it is added to the stage it covers
// the whole screen, whatever the safe area, with the children that covered
// it.
#include <nlohmann/json_fwd.hpp>

#include "platform/ui/glabel.h"

namespace Game {

class ScreenBackground : public gh::ui::GLabel {
 public:
  void ConstructFromXML(const nlohmann::json& xml) override;
  void MakeFullScreenExt();

 protected:
  void HandleAddedToStage() override;
};

}  // namespace Game
