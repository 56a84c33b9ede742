#pragma once
// What the balls, pockets and triggers of a table ask of the game
// controller. The controller puts itself in its world's service slot for
// this interface when it starts; table pieces find it there (and do nothing
// of it when there is none, e.g. a table without a controller in a test).
#include "platform/engine/world.h"
#include "platform/math/math.h"

namespace gh {
class Camera;
}

namespace Game::Billiards {

class BallBase;

class IBilliardsController {
 public:
  virtual ~IBilliardsController() = default;

  static IBilliardsController* Of(gh::World& world) {
    return world.Service<IBilliardsController>();
  }

  // A ball became standing: start the all-balls-stand check.
  virtual void OnBallStand(BallBase& ball) = 0;
  // Steer a fake-potted ball into that pocket (called once per physics step).
  virtual void OnFakePotted(BallBase& ball, int packetId) = 0;
  // A ball entered a pocket's pot trigger.
  virtual void OnBallPot(BallBase& ball) = 0;
  // The cue ball's first ball contact of the shot.
  virtual void OnShotFirstTouchBall(BallBase& ball) = 0;
  // A ball touched a rail, a rail end or a pocket hole.
  virtual void OnRailHitBall(BallBase& ball) = 0;
  // The break's first contact: launch the break balls with this velocity.
  virtual void OnBreakOffHitBalls(const gh::Vec3& velocity) = 0;
  // Side spin deflects the target ball's direction.
  virtual bool ApplySpinX() const = 0;
  // The camera the highlight faces when the scene has no "Main Camera".
  virtual gh::Camera* GameCamera() const { return nullptr; }
};

}  // namespace Game::Billiards
