#pragma once

namespace Game::Billiards {

// State of the current turn.
enum class CueState : int {
  Normal = 0,  // aim from where the cue ball lies
  Break = 1,   // break shot: ball in hand behind the head string
  Free = 2,    // ball in hand within the placement bounds
};

}  // namespace Game::Billiards
