#pragma once
// A bullet: a dynamic 2D body that flies straight, bounces off the tank's
// edges (the physics material's reflection), always faces where it flies,
// and hits the first fish its Lua peer accepts. The rules of hitting stay in
// Lua: OnTriggerFish answers whether a fish is hit, OnCollisionBound whether
// a bounce ends the bullet. A fish with several colliders is offered once
// while any of them overlaps the bullet.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fishing/bullets/bullet_default.h"
#include "platform/math/math.h"
#include "scripting/injectable_script.h"

namespace gh {
class Collider2D;
class Rigidbody2D;
struct Collision2D;
}  // namespace gh

namespace Game {

class FishScript;

class BulletScript : public InjectableScriptOf<IBullet, Bullets::BulletDefault> {
 public:
  BulletScript();
  ~BulletScript() override;

  // Hooks take the bullet itself as their first argument.
  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }

  // Stored; applied at once while flying, else at activation.
  void SetSpeed(const gh::Vec2& velocity);
  // Back to the factory; only while flying, so never twice.
  void Remove();
  gh::Rigidbody2D* RigidBody();
  gh::Vec2 ScreenPoint();

  void KeepRotationTowardsAhead();
  bool isRunning() const { return _isRunning; }
  const gh::Vec2& Speed() const { return _speed; }
  // Colliders of a body that overlap the bullet now (0 when none).
  int CollidingCount(const gh::Rigidbody2D& body) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnTriggerEnter2D(gh::Collider2D& other) override;
  void OnTriggerExit2D(gh::Collider2D& other) override;
  void OnCollisionEnter2D(const gh::Collision2D& collision) override;

 private:
  // Per body (by instance id, never reused), the number of its colliders
  // overlapping the bullet.
  std::vector<std::pair<std::uint64_t, int>> _collidingState;
  gh::Rigidbody2D* _rigidbody = nullptr;
  bool _rigidbodyLooked = false;
  gh::Vec2 _currentVelocity{0};
  gh::Vec2 _speed{0};
  bool _isRunning = false;
};

}  // namespace Game
