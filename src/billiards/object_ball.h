#pragma once
// A numbered ball of the rack. Its contact reports sound the hit (of two
// touching balls only the faster one, moving away after the contact) and
// tell the controller about rail, rail-end and pocket-hole contacts.
#include "billiards/ball_base.h"

namespace Game::Billiards {

class ObjectBall : public BallBase {
 public:
  int ballId = 0;  // editor-set; unique, and below 22

  int BallId() const override { return ballId; }
  void OnCollisionEnter(const gh::Collision& collision) override;
};

}  // namespace Game::Billiards
