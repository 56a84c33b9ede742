#pragma once
// The start-up plug-in "GameUIPrepare": the host's UI set-up of the game
// (GameUIUtils::InitGame) before any prompt of the update check can show.
#include "platform/framework/plugin.h"

namespace Game {

class GameUIPrepare : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "GameUIPrepare"; }
  std::int32_t StartOrder() const override { return -999999; }
  gh::Routine StartPlugin() override;
};

}  // namespace Game
