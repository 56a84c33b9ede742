#pragma once
#include "platform/framework/plugin.h"

namespace Game {

class GamePlugin : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "Game"; }
  std::int32_t StartOrder() const override { return 0; }
  gh::Routine StartPlugin() override;
};

}  // namespace Game
