#include "startup/game_language.h"

namespace Game {

gh::Routine GameLanguage::StartPlugin() {
  IsRunning = true;
  co_return;
}

}  // namespace Game
