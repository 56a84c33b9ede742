#include "startup/game_plugin.h"

namespace Game {

gh::Routine GamePlugin::StartPlugin() {
  IsRunning = true;
  co_return;
}

}  // namespace Game
