#include "startup/game_ui_prepare.h"

namespace Game {

gh::Routine GameUIPrepare::StartPlugin() {
  IsRunning = true;
  co_return;
}

}  // namespace Game
