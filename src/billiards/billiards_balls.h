#pragma once
// The ball set of a table: the cue ball and the object balls in rack order,
// their rack positions (recorded when the set first becomes active), and the
// rules for placing the cue ball in hand.
#include <map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace gh {
class Rigidbody;
}

namespace Game::Billiards {

class BallBase;
class CueBall;
class ObjectBall;

class BilliardsBalls : public gh::Behaviour {
 public:
  // Editor-set.
  CueBall* cueBall = nullptr;
  std::vector<ObjectBall*> objectBalls;         // rack order
  std::vector<gh::Rigidbody*> breakForceBalls;  // launched by the break
  gh::Vec3 cueBaseOriginPosition{0};            // centre of the optional placement limit
  float cueBallPlaceDistanceLimit = -1;         // > 0 limits the distance from that centre
  float breakCueBallMaxZ = -13.25f;             // on a break the cue ball's z may not exceed it
  gh::Vec4 cueBallPlaceBounds{0, 0, 0, 0};      // x, y, width, height: x bounds world X, y world Z

  std::map<int, gh::Vec3> _ballsOriginPositions;  // rack position by ball id
  std::vector<BallBase*> tempBalls;

  ObjectBall* GetObjectBall(int ballId) const;
  // Active object balls with minId <= id <= maxId, in rack order.
  std::vector<ObjectBall*> SelectActiveBall(int minId, int maxId) const;
  std::vector<ObjectBall*> SelectAllActiveBalls() const;
  void ResetCueBallPosition();
  void ResetAllBallsPosition();
  // On the cue ball and every object ball but `exclude`.
  void SetAllBallKinematic(bool kinematic, int exclude = -1);
  // Corrects a wanted cue ball position in place.
  void FixCueBallPos(gh::Vec3& targetPos, const gh::Vec3& originPos, bool isBreak) const;
  // Some active object ball's centre lies closer than testDiameter.
  bool IsPositionCloseToAnyBall(const gh::Vec3& position, float testDiameter) const;

  // Cue ball first, then every enabled object ball in rack order.
  void FixedUpdatePhysics();
  void ResetMoveState(bool enable);
  void UpdateState(float dt);

  void Awake() override;
};

}  // namespace Game::Billiards
