/*
 * Filters trigger contacts by the ball tag, then hands the ball to the world's controller or plays
 * a random clip from the list.
 */
#include "billiards/pot_triggers.h"

#include "audio/sound_manager.h"
#include "billiards/ball_base.h"
#include "billiards/billiards_constants.h"
#include "billiards/billiards_controller.h"
#include "platform/engine/game_object.h"
#include "platform/physics3d/collider.h"

namespace Game::Billiards {

void PotEventTrigger::OnTriggerEnter(gh::Collider& other) {
  if (!other.CompareTag(BilliardsTags::Ball)) return;
  auto* ball = other.gameObject().GetComponent<BallBase>();
  // Looked up at each contact; without a controller or a BallBase nothing is reported.
  IBilliardsController* controller = IBilliardsController::Of(world());
  if (ball && controller) controller->OnBallPot(*ball);
}

void PotSoundsTrigger::OnTriggerEnter(gh::Collider& other) {
  if (!other.CompareTag(BilliardsTags::Ball)) return;
  SoundManager::GetInstance(world()).RandomPlaySound(potSounds, 1.0f, 0);
}

}  // namespace Game::Billiards
