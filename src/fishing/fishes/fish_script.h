#pragma once
// A fish of the fish tank. The farm takes it from its pool, gives it a
// world-coordinate path, a pass time (how far along the path it already is)
// and a life time, and activates it; from then on it moves itself along the
// path every frame, counts its life, reports hits, locks and its end to its
// Lua peer, and goes back to its pool at the end of its path or life.
//
// At most one fish of the scene is "locked" (the target of auto-aim):
// FishScript::LockedFish(). The farm decides what gets locked; a fish only
// lets go of the lock when it leaves the play area or is removed.
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fishing/fishes/fish_default.h"
#include "fishing/paths/fish_path.h"
#include "fishing/paths/translations.h"
#include "platform/engine/object.h"
#include "platform/math/math.h"
#include "scripting/injectable_script.h"

namespace gh {
class Collider2D;
class Rigidbody2D;
}  // namespace gh

namespace Game {

class FishScript : public InjectableScriptOf<IFish, Fishes::FishDefault> {
 public:
  FishScript();
  ~FishScript() override;

  // Hooks take the fish itself as their first argument.
  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }

  // The one locked fish of the scene, or null.
  static FishScript* LockedFish() { return lockedFish_.Get(); }
  static void SetLockedFish(FishScript* fish) { lockedFish_ = fish; }

  // The descendant marked "Head": aim point and anchor of the lock mark.
  gh::Transform* HeadMask = nullptr;

  void SetSpeedScale(float scale) { _speedScale = scale; }
  // Taking effect at the next Reset.
  void SetPassTime(float seconds) { _passTime = seconds; }
  void SetLifeTime(float seconds) { _lifeTime = seconds; }
  // Path type 2 is the flat curve; any other flat type a straight line.
  void SetFishPath(int pathType, SharedFishPath paths, bool is3v);
  void SetZOrder(int zOrder);
  // Shows the named lock mark above the head ("" removes it).
  void SetLockMark(const std::string& prefabName);
  void SetText(const std::string& text);
  void SetIcon(const std::string& childName, const std::string& prefabName);
  void Dead();
  void Remove();
  void CheckOutOfScreen();
  bool IsOutOfBox();

  gh::Rigidbody2D* RigidBody();
  const std::vector<gh::Collider2D*>& FishColliders() const { return _collider2Ds; }
  // Direct children without a 2D collider, found on first use.
  const std::vector<gh::Transform*>& FishModel();
  gh::Vec3 Position() const;
  gh::Vec3 AimPoint() const;
  gh::Vec2 ScreenPoint() const;
  int ZOrder() const { return _zOrder; }
  bool IsDead() const { return _isDead; }
  float SpeedScale() const { return _speedScale; }
  // The "Color" property: the tint kept for the fish, and set on it when written.
  const gh::Color& GetColor() const { return _color; }
  void SetColorProperty(const gh::Color& color);

  // Host side. Tints every sprite and skinned-mesh renderer under the fish
  // (their own material instances), without keeping the colour.
  void SetColor(const gh::Color& color);
  void Reset();
  void Lock();
  void Unlock(bool outofscreen);
  void CheckUnlock();
  void OnHitInternal(BulletScript* bullet);
  bool CheckLifeTime(float dt);
  // Advances along the path; true when the path is over.
  bool FishPathTranslation(float dt);

  const SharedFishPath& Paths() const { return _paths; }
  int PathIndex() const { return _pathIndex; }
  float PathMoveTime() const { return _pathMoveTime; }
  float LifeDuration() const { return _lifeDuration; }
  const std::map<std::string, gh::Transform*>& Marks() const { return _markTransforms; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  static inline gh::ObjectRef<FishScript> lockedFish_;

  // What every frame's swim reads comes first, next to the delegate: a tank
  // of thousands of fish reads few cache lines of each.
  SharedFishPath _paths;
  Transilations::ITranslation* _translation = nullptr;  // stateless, shared
  int _pathIndex = 0;
  float _pathMoveTime = 0;
  float _lifeTime = std::numeric_limits<float>::max();
  float _lifeDuration = 0;
  float _speedScale = 1;
  float _passTime = 0;
  int _zOrder = 0;
  std::optional<std::vector<gh::Transform*>> _fishModel;
  gh::Rigidbody2D* _rigidbody = nullptr;
  bool _rigidbodyLooked = false;
  std::vector<gh::Collider2D*> _collider2Ds;
  std::map<std::string, gh::Transform*> _markTransforms;
  gh::Color _color;
  bool _isDead = false;
};

}  // namespace Game
