/*
 * Runs GameUIUtils::InitGame and completes at once, without ever suspending.
 */
#include "startup/game_ui_prepare.h"

#include "startup/game_ui_utils.h"

namespace Game {

gh::Routine GameUIPrepare::StartPlugin() {
  GameUIUtils::InitGame(framework());
  IsRunning = true;
  co_return;
}

}  // namespace Game
