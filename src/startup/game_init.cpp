#include "startup/game_init.h"

namespace Game {

gh::Routine GameInit::StartPlugin() {
  IsRunning = true;
  co_return;
}

}  // namespace Game
