#pragma once
#include "platform/framework/plugin.h"

namespace Game {

class GameInit : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "GameInit"; }
  std::int32_t StartOrder() const override { return -2147483647; }
  gh::Routine StartPlugin() override;
};

}  // namespace Game
