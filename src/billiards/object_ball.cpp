#include "billiards/object_ball.h"

#include "billiards/billiards_controller.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/rigidbody.h"

namespace Game::Billiards {

using gh::Vec3;

void ObjectBall::OnCollisionEnter(const gh::Collision& collision) {
  if (!thisRigidbody || !collision.collider) return;
  const Vec3 u = thisRigidbody->velocity();
  const float uu = glm::dot(u, u);
  const gh::Collider& other = *collision.collider;
  // The normal points from the other collider toward this ball; reports come
  // after the solver, so u is the velocity the contact left us with.
  const bool haveNormal = collision.contactCount() > 0;
  const float angle = haveNormal ? gh::math::Angle(u, collision.GetContact(0).normal) : 180;

  if (uu > 0.0025f && other.CompareTag(BilliardsTags::Ball)) {
    Vec3 v = collision.rigidbody ? collision.rigidbody->velocity() : Vec3(0);
    if (angle < 84 && uu > glm::dot(v, v)) PlayHitBallSound();
  }
  if (other.CompareTag(BilliardsTags::Side) || other.CompareTag(BilliardsTags::SideEnd) ||
      other.CompareTag(BilliardsTags::Hole)) {
    if (angle < 80) PlayHitRailSound();
    if (IBilliardsController* controller = Controller()) controller->OnRailHitBall(*this);
  }
}

}  // namespace Game::Billiards
