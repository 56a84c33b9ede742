#pragma once
// Triggers below a pocket: PotEventTrigger reports a potted ball to the
// controller (which tells the script and takes the ball off the table);
// PotSoundsTrigger plays one of its drop sounds.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"

namespace Game::Billiards {

class PotEventTrigger : public gh::Behaviour {
 public:
  void OnTriggerEnter(gh::Collider& other) override;
};

class PotSoundsTrigger : public gh::Behaviour {
 public:
  std::vector<gh::AudioClipPtr> potSounds;  // editor-set

  void OnTriggerEnter(gh::Collider& other) override;
};

}  // namespace Game::Billiards
