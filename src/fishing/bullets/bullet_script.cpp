/*
 * Runs a bullet from enabling to disabling and passes its events to the delegate. Enabling resets
 * the state, calls OnSetUp, applies the speed and turns the bullet along its path; trigger
 * contacts then offer fish to the delegate, and a hit sends the bullet back through FarmFactory.
 * _isRunning marks that span: new contacts and Remove are ignored outside it.
 */
#include "fishing/bullets/bullet_script.h"

#include <algorithm>

#include "fishing/bullets/bullet_default.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/game_constants.h"
#include "fishing/game_utils.h"
#include "platform/engine/game_object.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/collision2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace Game {

BulletScript::BulletScript() : InjectableScriptOf("BulletScript") {
  _collidingState.reserve(8);
}
BulletScript::~BulletScript() = default;

gh::Rigidbody2D* BulletScript::RigidBody() {
  // A separate flag, because null is a valid result too: an object without a body is searched once
  // and not on every call.
  if (!_rigidbodyLooked) {
    _rigidbody = gameObject().GetComponent<gh::Rigidbody2D>();
    _rigidbodyLooked = true;
  }
  return _rigidbody;
}

gh::Vec2 BulletScript::ScreenPoint() {
  FarmScript* farm = FarmScript::Instance();
  gh::Rigidbody2D* rb = RigidBody();
  gh::Vec2 p = rb ? rb->position() : gh::Vec2(transform().position());
  return farm ? farm->CalculateScreenPoint({p.x, p.y, 0}) : gh::Vec2(0);
}

void BulletScript::SetSpeed(const gh::Vec2& velocity) {
  // Stored even while the bullet is not running, so that OnEnable applies a speed set beforehand.
  _speed = velocity;
  if (_isRunning)
    if (gh::Rigidbody2D* rb = RigidBody()) rb->SetVelocity(velocity);
}

void BulletScript::Remove() {
  if (!_isRunning) return;
  FarmFactory::Return(this);
}

void BulletScript::OnEnable() {
  _isRunning = true;
  _collidingState.clear();
  // Forgets the velocity of the last run, so that the same nonzero speed still counts as a change
  // and turns the bullet.
  _currentVelocity = gh::Vec2(0);
  // The hook runs before _speed is applied, so a speed it sets is the one used.
  if (delegate()) delegate()->OnSetUp();
  if (gh::Rigidbody2D* rb = RigidBody()) rb->SetVelocity(_speed);
  KeepRotationTowardsAhead();
}

void BulletScript::OnDisable() {
  _isRunning = false;
  _collidingState.clear();
  if (delegate()) delegate()->OnRemove();
}

void BulletScript::Update() {
  if (delegate()) delegate()->OnUpdate();
  KeepRotationTowardsAhead();
}

void BulletScript::KeepRotationTowardsAhead() {
  gh::Rigidbody2D* rb = RigidBody();
  if (!rb) return;
  gh::Vec2 v = rb->velocity();
  // The rotation is set only when the velocity changes, as on a bounce. A zero velocity just after
  // enabling equals the reset value and leaves the rotation alone.
  if (v == _currentVelocity) return;
  _currentVelocity = v;
  rb->SetRotation(GameUtils::GetRotation(v));  // the body and the transform's z
}

int BulletScript::CollidingCount(const gh::Rigidbody2D& body) const {
  for (const auto& [id, count] : _collidingState)
    if (id == body.InstanceId()) return count;
  return 0;
}

void BulletScript::OnTriggerEnter2D(gh::Collider2D& other) {
  if (!_isRunning || !delegate()) return;
  gh::Rigidbody2D* body = other.attachedRigidbody();
  if (!body) return;
  std::uint64_t id = body->InstanceId();
  // Overlaps are counted per body: a fish entering with two colliders is offered once and counts
  // 2, the first exit leaves 1, the second drops the entry, and only then can the fish be offered
  // again.
  for (auto& [key, count] : _collidingState)
    if (key == id) {
      ++count;  // another collider of a fish already overlapping: not offered again
      return;
    }
  _collidingState.emplace_back(id, 1);
  gh::GameObject& target = body->gameObject();
  // Tests the bit of the body's layer in Mask_Fish. The entry is made before this test, so
  // CollidingCount covers bodies that are not fish too.
  if (!((static_cast<std::uint32_t>(GameConstants::Mask_Fish) >> target.layer()) & 1u)) return;
  auto* fish = target.GetComponent<FishScript>();
  if (!fish) return;
  if (delegate()->OnTriggerFish(fish)) {
    // The fish is told before Remove, while the bullet is still running.
    fish->OnHitInternal(this);
    Remove();
  }
}

void BulletScript::OnTriggerExit2D(gh::Collider2D& other) {
  gh::Rigidbody2D* body = other.attachedRigidbody();
  if (!body) return;
  std::uint64_t id = body->InstanceId();
  auto it = std::find_if(_collidingState.begin(), _collidingState.end(),
                         [&](const auto& e) { return e.first == id; });
  // There is no entry when OnDisable has cleared the list before the exit arrives.
  if (it == _collidingState.end()) return;
  if (it->second > 1)
    --it->second;
  else
    _collidingState.erase(it);
}

void BulletScript::OnCollisionEnter2D(const gh::Collision2D& collision) {
  if (!_isRunning || !delegate() || !collision.gameObject) return;
  delegate()->OnCollisionBound(collision.gameObject->name());
}

}  // namespace Game
