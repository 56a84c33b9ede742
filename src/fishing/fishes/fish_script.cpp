/*
 * Moves a fish along its path, ends it when its life or path runs out, and passes hits, locks and
 * death on to its delegate. Update advances two clocks, life and path, and hands a finished fish
 * back to the factory through Remove. A reused fish starts again through Reset, which needs the
 * pass time set beforehand, and SetFishPath has to supply a path before the fish can move. The
 * locked fish is shared state, so a fish that is disabled or leaves the box gives up the lock.
 */
#include "fishing/fishes/fish_script.h"

#include <algorithm>

#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_default.h"
#include "fishing/game_constants.h"
#include "fishing/game_utils.h"
#include "platform/engine/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "ui/simple_bm_font.h"

namespace Game {

namespace {

// One instance of each serves all fish, so they must keep nothing about a single fish between
// calls.
Transilations::LinearTranslation kLinear;
Transilations::Bezier1Translation kBezier1;
Transilations::Bezier3Translation kBezier3;

}  // namespace

FishScript::FishScript() : InjectableScriptOf("FishScript") {}
FishScript::~FishScript() = default;

void FishScript::Awake() {
  GameConstants::Init(world().layers());
  int fishLayer = GameConstants::FishLayer();
  if (auto* own = gameObject().GetComponent<gh::Collider2D>()) _collider2Ds.push_back(own);
  GameUtils::ForEachInChildren<gh::Collider2D>(transform(), true, [&](gh::Collider2D& c) {
    c.gameObject().SetLayer(fishLayer);
    c.SetTrigger(true);
    _collider2Ds.push_back(&c);
  });
  GameUtils::ForEachInChildren<gh::SkinnedMeshRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.gameObject().SetLayer(fishLayer); });
  GameUtils::ForEachInChildren<gh::SpriteRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.gameObject().SetLayer(fishLayer); });
  GameUtils::FindAllMark(transform(), _markTransforms);
  if (auto it = _markTransforms.find("Head"); it != _markTransforms.end()) HeadMask = it->second;
  // Last, so the colliders and marks are already gathered when the base wake-up runs.
  InjectableScriptOf::Awake();
}

void FishScript::OnEnable() {
  if (delegate()) delegate()->OnSetUp();
  FishPathTranslation(0);  // stand at the pass-time place before the first frame
}

// The lock is given up first, so the peer hears OnUnlock before OnRemove.
void FishScript::OnDisable() {
  CheckUnlock();
  if (delegate()) delegate()->OnRemove();
}

void FishScript::OnDestroy() {
  world().tweens().Kill(this, false);
  InjectableScriptOf::OnDestroy();
  _collider2Ds.clear();
}

void FishScript::Update() {
  // A pause stops the life clock as well as the movement.
  if (FarmScript* farm = FarmScript::Instance(); farm && farm->isFishPauseSwim()) return;
  float dt = GameUtils::GetFrameTime(world());
  if (CheckLifeTime(dt)) {
    Remove();
    return;
  }
  // Speed scales the path clock only; the life clock above runs on unscaled time.
  if (FishPathTranslation(dt * _speedScale)) {
    Remove();
    return;
  }
  CheckOutOfScreen();
}

bool FishScript::CheckLifeTime(float dt) {
  _lifeDuration += dt;
  // Reaching the lifetime exactly counts as over, so a lifetime of 0 ends the fish on its first
  // update.
  return !(_lifeTime > _lifeDuration);
}

bool FishScript::FishPathTranslation(float dt) {
  if (!delegate() || !_paths || !_translation) return true;
  const FishPathArray& paths = *_paths;
  auto count = static_cast<int>(paths.size());
  if (_pathIndex < 0 || _pathIndex >= count) return true;
  _pathMoveTime += dt;
  // One step may cross several segments, as a large pass time does. With durations 2 and 3, a time
  // of 2.5 moves to index 1 and leaves 0.5, so t is about 0.17; a time of exactly 2 stays on the
  // first segment at t = 1.
  while (_pathMoveTime > paths[static_cast<size_t>(_pathIndex)].Duration) {
    float previous = paths[static_cast<size_t>(_pathIndex)].Duration;
    if (!delegate()->NextPathIndex(paths, _pathIndex)) return true;
    if (_pathIndex < 0 || _pathIndex >= count)
      return true;  // an implementation that ran past the end
    _pathMoveTime -= previous;
  }
  const FishPath& segment = paths[static_cast<size_t>(_pathIndex)];
  // A segment of no duration is over as soon as it starts.
  float t = segment.Duration > 0 ? std::clamp(_pathMoveTime / segment.Duration, 0.0f, 1.0f) : 1.0f;
  std::array<gh::Vec3, 3> points{segment.StartPoint, segment.EndedPoint, segment.CtrlPoint};
  _translation->Translate(transform(), t, points);
  return false;
}

void FishScript::SetFishPath(int pathType, SharedFishPath paths, bool is3v) {
  _paths = std::move(paths);
  // is3v wins over pathType; a type other than 2 falls back to linear.
  if (is3v)
    _translation = &kBezier3;
  else if (pathType == 2)
    _translation = &kBezier1;
  else
    _translation = &kLinear;
}

void FishScript::SetZOrder(int zOrder) {
  _zOrder = zOrder;
  if (delegate()) delegate()->SetZOrder(zOrder);
}

void FishScript::Reset() {
  _pathIndex = 0;
  // Both clocks start at the pass time, so a fish created late appears part of the way along its
  // path. They are set before SetEnabled, since OnEnable places the fish from them.
  _pathMoveTime = _passTime;
  _lifeDuration = _passTime;
  SetColorProperty(gh::Color{});
  _isDead = false;
  for (gh::Collider2D* c : _collider2Ds) c->SetEnabled(true);
  SetEnabled(true);
  for (gh::Collider2D* c : _collider2Ds) c->transform().SetRotation(gh::math::kIdentity);
  if (_fishModel)
    for (gh::Transform* t : *_fishModel) t->SetRotation(gh::math::kIdentity);
}

void FishScript::SetColorProperty(const gh::Color& color) {
  _color = color;
  SetColor(color);
}

void FishScript::SetColor(const gh::Color& color) {
  GameUtils::ForEachInChildren<gh::SkinnedMeshRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.material()->SetColor(color); });
  GameUtils::ForEachInChildren<gh::SpriteRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.material()->SetColor(color); });
}

gh::Rigidbody2D* FishScript::RigidBody() {
  if (!_rigidbodyLooked) {
    _rigidbody = gameObject().GetComponent<gh::Rigidbody2D>();
    // Remembered even when null, so a fish without a body is not searched again.
    _rigidbodyLooked = true;
  }
  return _rigidbody;
}

// Built on first use from the direct children without a collider. Children attached later are not
// in the list, and Reset skips it while it is unbuilt.
const std::vector<gh::Transform*>& FishScript::FishModel() {
  if (!_fishModel) {
    _fishModel.emplace();
    for (gh::Transform* child : transform().children())
      if (!child->gameObject().GetComponent<gh::Collider2D>()) _fishModel->push_back(child);
  }
  return *_fishModel;
}

gh::Vec3 FishScript::Position() const {
  return transform().position();
}

gh::Vec3 FishScript::AimPoint() const {
  return HeadMask ? HeadMask->position() : transform().position();
}

gh::Vec2 FishScript::ScreenPoint() const {
  FarmScript* farm = FarmScript::Instance();
  return farm ? farm->CalculateScreenPoint(AimPoint()) : gh::Vec2(0);
}

// The script stays enabled, so Update keeps moving the fish until Remove; the colliders stay off
// until Reset.
void FishScript::Dead() {
  _isDead = true;
  for (gh::Collider2D* c : _collider2Ds) c->SetEnabled(false);
  if (delegate()) delegate()->OnDead();
}

void FishScript::Remove() {
  // Disabling comes first so that OnDisable releases the lock and calls OnRemove before the
  // factory takes the fish.
  SetEnabled(false);
  FarmFactory::Return(this);
}

void FishScript::OnHitInternal(BulletScript* bullet) {
  if (delegate()) delegate()->OnHit(bullet);
}

void FishScript::Lock() {
  if (delegate()) delegate()->OnLock();
}

void FishScript::Unlock(bool outofscreen) {
  if (delegate()) delegate()->OnUnlock(outofscreen);
}

void FishScript::CheckUnlock() {
  if (LockedFish() != this) return;
  Unlock(true);
  SetLockedFish(nullptr);
}

void FishScript::CheckOutOfScreen() {
  if (LockedFish() == this && IsOutOfBox()) CheckUnlock();
}

bool FishScript::IsOutOfBox() {
  // An idle fish (in its pool, or being removed) is nowhere on screen: it can
  // never be locked, nor pass the lock on to the fish that reuses it.
  if (!isActiveAndEnabled() || gameObject().destroyRequested()) return true;
  FarmScript* farm = FarmScript::Instance();
  gh::BoxCollider2D* box = farm ? farm->Box : nullptr;
  if (!box) return true;
  gh::Rigidbody2D* rb = RigidBody();
  gh::Vec2 p = rb ? rb->position() : gh::Vec2(transform().position());
  // The centre is tested first; a large fish whose centre has left still counts as inside while
  // one of its colliders touches the box.
  if (box->OverlapPoint(p)) return false;
  for (gh::Collider2D* c : _collider2Ds)
    if (box->IsTouching(*c)) return false;
  return true;
}

void FishScript::SetLockMark(const std::string& prefabName) {
  if (!HeadMask) return;
  gh::Transform* holder = nullptr;
  for (gh::Transform* child : HeadMask->children())
    if (child->gameObject().name() == "$mask$") {
      holder = child;
      break;
    }
  if (!holder) {
    // Made at the world origin and attached keeping that placement.
    holder = &world().CreateGameObject("$mask$").transform();
    holder->SetParent(HeadMask, true);
  }
  if (holder->childCount() > 0) {
    gh::GameObject& current = holder->GetChild(0)->gameObject();
    // The same mark is kept as it is; an empty name only takes the current one away.
    if (current.name() == prefabName) return;
    FarmFactory::ReturnGameObject(&current);
  }
  if (prefabName.empty()) return;
  gh::Transform& mark = FarmFactory::CreateMask(prefabName);
  mark.SetParent(holder, false);
}

void FishScript::SetText(const std::string& text) {
  auto* font = gameObject().GetComponentInChildren<SimpleBMFont>(true);
  if (!font) return;
  font->gameObject().SetActive(true);
  font->SetText(text);
  SetColor(_color);  // the new letters take the fish's tint
}

void FishScript::SetIcon(const std::string& childName, const std::string& prefabName) {
  if (delegate()) delegate()->SetIcon(childName, prefabName, _zOrder);
  // The new icon model is coloured like the fish.
  SetColor(_color);
}

}  // namespace Game
