/*
 * Frees a tagged ball from the table plane when it enters a pocket's trigger, then steers it by
 * its speed. On exit, its height decides whether it goes back to the plane. A separate lookup
 * finds pockets by id.
 */
#include "billiards/packet_force.h"

#include "billiards/ball_base.h"
#include "billiards/billiards_constants.h"
#include "platform/engine/game_object.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/rigidbody.h"

namespace Game::Billiards {

using gh::Vec3;

void PacketForce::Awake() {
  thisPosition = transform().position();
}

void PacketForce::OnTriggerEnter(gh::Collider& other) {
  if (!other.CompareTag(BilliardsTags::Ball)) return;
  gh::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  auto* ball = other.gameObject().GetComponent<BallBase>();
  // Without a BallBase only the Y freeze bit is cleared; the body's other constraints stay.
  if (ball)
    ball->ReleaseFromTablePlane();
  else
    body->SetConstraints(body->constraints() & ~gh::RigidbodyConstraints::FreezePositionY);
  Vec3 velocity = body->velocity();
  float speed = glm::length(velocity);
  // Only the pocket's Y is zeroed, so for a ball centre above world Y 0 the direction also leans
  // downward.
  Vec3 d =
      gh::math::Normalized(Vec3(thisPosition.x, 0, thisPosition.z) - other.transform().position());
  // Speed 1 gives an impulse of 2.5, speed 2.8 gives 2.8, speed 5 gives 3.1.
  if (speed < 6)
    body->AddForce(d * gh::math::Clamp(speed, 2.5f, 3.1f), gh::ForceMode::Impulse);
  else if (isMiddle)
    body->SetVelocity(d * speed);
  if (ball) ball->PrePot();
}

void PacketForce::OnTriggerExit(gh::Collider& other) {
  if (!other.CompareTag(BilliardsTags::Ball)) return;
  auto* ball = other.gameObject().GetComponent<BallBase>();
  if (!ball || ball->BallIsPotted() || ball->OnTablePlane() ||
      !ball->gameObject().activeInHierarchy())
    return;
  // Below half a ball the ball is in the cup, on its way to the pot trigger.
  if (other.transform().position().y > ball->TableHeight() - BilliardsConstants::BallRadius)
    ball->ReturnToTablePlane();
}

gh::Transform* PacketsManager::FindPacket(int packetId) const {
  for (PacketForce* packet : packets)
    if (packet && packet->packetId == packetId) return &packet->transform();
  return nullptr;
}

}  // namespace Game::Billiards
