#pragma once
#include "platform/framework/plugin.h"

namespace Game {

class GameLanguage : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "LangQuarn"; }
  std::int32_t StartOrder() const override { return -999999; }
  gh::Routine StartPlugin() override;
};

}  // namespace Game
