/*
 * Runs the fish scene: it creates fish, guns, bullets, effects and bottom pictures, and handles
 * locking, camera shake and clearing. Awake binds FarmFactory to the scene and lets the delegate
 * fit the camera, which must precede the conversions of paths and points. Objects arrive from the
 * factory inactive, are placed and configured, and are activated last; they go back through
 * FarmFactory::ReturnGameObject. Births in the future and timed returns wait in routines, while a
 * tween drives the shake and LateUpdate applies it to the camera.
 */
#include "fishing/farms/farm_script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

#include "effects/move_object.h"
#include "effects/shadow_render.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_default.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/game_constants.h"
#include "fishing/game_utils.h"
#include "fishing/guns/gun_script.h"
#include "fishing/paths/fish_path_config.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_world.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

namespace {

constexpr float kPi = 3.1415927f;

const gh::Logger& FarmScriptLog() {
  static const gh::Logger log("FarmScript");
  return log;
}

// Local wall-clock milliseconds since 1970-01-01 (local time, not UTC).
std::int64_t SystemLocalMilliseconds() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto utc = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // tm_gmtoff is in seconds east of UTC, so a zone two hours ahead adds 7,200,000 milliseconds.
  return utc + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

// Throws for an index out of range and also for a slot holding no seat, so callers can use the
// reference without a check.
gh::Transform& SeatAt(std::vector<gh::Transform*>& seats, int index) {
  if (index < 0 || index >= static_cast<int>(seats.size()) || !seats[static_cast<size_t>(index)])
    throw std::out_of_range("seat index " + std::to_string(index) + " is outside the " +
                            std::to_string(seats.size()) + " seats");
  return *seats[static_cast<size_t>(index)];
}

gh::SpriteRenderer* FirstSprite(gh::Transform& root) {
  gh::SpriteRenderer* found = nullptr;
  GameUtils::ForEachInChildren<gh::SpriteRenderer>(root, true, [&](gh::SpriteRenderer& r) {
    // The walk goes on after a match, so this test keeps the first sprite instead of the last.
    if (!found) found = &r;
  });
  return found;
}

}  // namespace

FarmScript::FarmScript() : InjectableScriptOf("FarmScript") {}
FarmScript::~FarmScript() = default;

gh::Camera* FarmScript::SceneCamera(gh::World& world) {
  if (FarmScript* farm = Instance(); farm && farm->MainCamera) return farm->MainCamera;
  return gh::Camera::Main(world);
}

// ---- clock ----------------------------------------------------------------

std::function<std::int64_t()>& FarmScript::WallClock() {
  // Empty until SetWallClock fills it; NowMilliSecond then reads the system's local time. Setting
  // an empty function returns to that.
  static std::function<std::int64_t()> clock;
  return clock;
}

void FarmScript::SetWallClock(std::function<std::int64_t()> millisecondsSince1970) {
  WallClock() = std::move(millisecondsSince1970);
}

std::int64_t FarmScript::NowMilliSecond() {
  const auto& clock = WallClock();
  return clock ? clock() : SystemLocalMilliseconds();
}

// Shifts the clock so that it now shows time minus delay, in milliseconds. With the clock at 9000,
// time 10000 and delay 50, the offset becomes 950.
void FarmScript::SetTimeOffset(double time, float delay) {
  const std::int64_t old = TimeOffset;
  // Cleared before NowD() is read, so the new offset is measured from the bare clock and does not
  // build on the old one.
  TimeOffset = 0;
  const double offset = std::trunc(time - static_cast<double>(delay) - NowD());
  // Not a number, or beyond what milliseconds in 64 bits hold: the clock keeps its offset.
  if (!(std::fabs(offset) < 9.2e18)) {
    // The offset was zeroed above, so it has to be put back before throwing.
    TimeOffset = old;
    throw std::invalid_argument(
        fmt::format("SetTimeOffset: no clock offset for time {} and delay {}", time, delay));
  }
  TimeOffset = static_cast<std::int64_t>(offset);
}

// ---- life -------------------------------------------------------------------

void FarmScript::Awake() {
  instance_ = this;
  // A scene already bound is left as it is, and the binding must stand before anything is taken
  // from a pool.
  if (FarmFactory::BoundWorld() != &world()) FarmFactory::Bind(world());
  GameConstants::Init(world().layers());
  GameConstants::ConfigureCollisions(gh::Physics2DWorld::Of(world()));
  InjectableScriptOf::Awake();
  // Needs the delegate, so it follows the base Awake.
  if (delegate()) delegate()->OnSetUp(*this);
  // Every shake moves the camera around this position and returns it here, so a camera moved by
  // other code later would snap back to it.
  if (MainCamera) _cameraOrigin = MainCamera->transform().localPosition();
  if (ShadowRender) ShadowRender->MainCamera = MainCamera;
}

void FarmScript::OnDestroy() {
  // The tween's callbacks hold a bare pointer to this farm, so it is stopped without completing
  // before the farm goes.
  if (IsShaking()) {
    gh::TweenHandle shake = _shakeTweener;
    shake.Kill(false);
  }
  _shakeTweener = {};
  InjectableScriptOf::OnDestroy();
  // Another farm may have become the instance in its own Awake; that one must not be cleared.
  if (instance_.Get() == this) instance_ = nullptr;
}

// The offset is added to the fixed origin, not to the current position, so the jitter cannot drift
// over the frames.
void FarmScript::LateUpdate() {
  if (IsShaking() && MainCamera)
    MainCamera->transform().SetLocalPosition(_cameraOrigin + _shakeOffset);
}

// ---- conversions and paths ------------------------------------------------

float FarmScript::WorldScale() const {
  return delegate() ? delegate()->WorldScale() : 1.0f;
}

gh::Vec2 FarmScript::CalculateScreenPoint(const gh::Vec3& position) const {
  return delegate() ? delegate()->CalculateScreenPoint(MainCamera, position) : gh::Vec2(0);
}

void FarmScript::SetFishFlip(bool flipX, bool flipY) {
  bool changed = flipX != _isFishFlipX || flipY != _isFishFlipY;
  _isFishFlipX = flipX;
  _isFishFlipY = flipY;
  // The cached paths have the flips worked into their points, and the key does not name them, so a
  // change makes both caches stale. Fish already swimming share ownership of their path and keep
  // it.
  if (changed) {
    _fishPaths.clear();
    _fishPaths3V.clear();
  }
}

// Converted paths are cached by id and rotation, and the cache that holds the key tells whether
// the path is 3V.
SharedFishPath FarmScript::GetFishPaths(int pathId, float rotation, bool& is3v) {
  char buffer[64];
  // Path 7 at 45 degrees gives "7_45.00". Rotations equal to two decimals share an entry, so
  // 45.001 gets the path computed for 45. The longest key of an int and a finite float has 55
  // characters and fits the buffer.
  auto end = fmt::format_to_n(buffer, sizeof buffer, "{}_{:.2f}", pathId, rotation).out;
  std::string_view key(buffer, static_cast<size_t>(end - buffer));
  if (auto it = _fishPaths.find(key); it != _fishPaths.end()) {
    is3v = false;
    return it->second;
  }
  if (auto it = _fishPaths3V.find(key); it != _fishPaths3V.end()) {
    is3v = true;
    return it->second;
  }
  is3v = false;
  // is3v goes in as false, and the value it has after this call picks both the conversion and the
  // cache.
  const FishPathArray& raw = FishPathConfig::GetPath(pathId, is3v);
  SharedFishPath world;
  if (delegate())
    world = std::make_shared<const FishPathArray>(
        delegate()->CalculatePath(MainCamera, rotation, raw, _isFishFlipX, _isFishFlipY, is3v));
  (is3v ? _fishPaths3V : _fishPaths).emplace(std::string(key), world);
  return world;
}

int FarmScript::GetFishZOrder() {
  _fishIndex += GameConstants::ZOrderStep;
  // Subtracting keeps the remainder instead of restarting at zero; MaxZOrder itself is still
  // handed out.
  if (_fishIndex > GameConstants::MaxZOrder) _fishIndex -= GameConstants::MaxZOrder;
  return _fishIndex;
}

// ---- fish -------------------------------------------------------------------

void FarmScript::CreateFish(const std::string& prefab, gh::lua::TableRef luaPeer, int pathId,
                            int pathType, float rotation, double bornTime, float lifeTime) {
  // Milliseconds until the birth. A value of 3000 waits 3 seconds, while -2000 creates the fish
  // now with 2000 ms already passed. Up to 10 ms ahead counts as now, with nothing passed.
  double d = bornTime - NowD();
  if (d > 10) {
    StartRoutine(DelayedFish(static_cast<float>(d / 1000), prefab, std::move(luaPeer), pathId,
                             pathType, rotation, lifeTime));
    return;
  }
  CreateFishInternal(prefab, std::move(luaPeer), pathId, pathType, rotation, std::max(-d, 0.0),
                     lifeTime);
}

// The prefab name is taken by value because the routine outlives the call; a reference to the
// caller's string could dangle by the time the wait ends.
gh::Routine FarmScript::DelayedFish(float seconds, std::string prefab, gh::lua::TableRef luaPeer,
                                    int pathId, int pathType, float rotation, float lifeTime) {
  co_await gh::Seconds{seconds};
  CreateFishInternal(prefab, std::move(luaPeer), pathId, pathType, rotation, 0, lifeTime);
}

FishScript* FarmScript::CreateFishInternal(const std::string& prefab, gh::lua::TableRef luaPeer,
                                           int pathId, int pathType, float rotation,
                                           double passTime, float lifeTime) {
  FishScript* fish = FarmFactory::CreateFish(prefab, std::move(luaPeer));
  if (!fish) return nullptr;
  fish->transform().SetParent(FishParent ? &FishParent->transform() : nullptr, false);
  bool is3v = false;
  // Fetched before the z order is chosen, since this call settles is3v.
  SharedFishPath paths = GetFishPaths(pathId, rotation, is3v);
  fish->SetFishPath(pathType, std::move(paths), is3v);
  fish->SetLifeTime(lifeTime);
  // passTime is in milliseconds, while the fish takes seconds.
  fish->SetPassTime(static_cast<float>(passTime / 1000));
  // Far outside the view, so the fish does not flash up at the place its pooled object last had.
  fish->transform().SetPosition({2000, 2000, 0});
  // 3V paths carry their own depth in z, so those fish use up no sorting index.
  if (!is3v) fish->SetZOrder(GetFishZOrder());
  // Runs once path, life time and passed time are set, and activation follows last, so no frame
  // runs with values from the object's previous use.
  fish->Reset();
  fish->gameObject().SetActive(true);
  return fish;
}

// ---- seats, guns and bullets ----------------------------------------------

void FarmScript::SetSeats(const std::vector<gh::Vec2>& seatPoints) {
  // From the last seat: each leaves the end of its parent's list.
  for (int i = static_cast<int>(Seats.size()) - 1; i >= 0; --i) {
    if (!Seats[static_cast<size_t>(i)]) continue;
    // The empty name gives the gun back to its pool first; otherwise it would be destroyed along
    // with its seat.
    SetGun(i, "");
    world().Destroy(Seats[static_cast<size_t>(i)]->gameObject());
  }
  Seats.assign(seatPoints.size(), nullptr);
  for (size_t i = 0; i < seatPoints.size(); ++i) {
    gh::GameObject& seat = world().CreateGameObject("Seat" + std::to_string(i));
    seat.transform().SetParent(SeatParent ? &SeatParent->transform() : nullptr, false);
    // Seat points are screen pixels. Without a delegate each seat lands at the world origin.
    gh::Vec3 p =
        delegate() ? delegate()->CalculatePosition(MainCamera, seatPoints[i]) : gh::Vec3(0);
    seat.transform().SetPosition(p);
    seat.transform().SetRotation(gh::math::kIdentity);
    Seats[i] = &seat.transform();
  }
}

// The seat's first child is taken as its gun. An empty prefab name only removes that gun, and a
// bad index throws.
void FarmScript::SetGun(int seatIndex, const std::string& prefab, gh::lua::TableRef luaPeer) {
  gh::Transform& seat = SeatAt(Seats, seatIndex);
  if (seat.childCount() > 0) {
    gh::GameObject& current = seat.GetChild(0)->gameObject();
    // Asking for the gun already there changes nothing, and the peer passed in is dropped.
    if (current.name() == prefab) return;  // the gun and its peer stay
    FarmFactory::ReturnGameObject(&current);
  }
  if (!prefab.empty()) CreateGun(prefab, std::move(luaPeer), seat);
}

GunScript* FarmScript::CreateGun(const std::string& prefab, gh::lua::TableRef luaPeer,
                                 gh::Transform& seat) {
  GunScript* gun = FarmFactory::CreateGun(prefab, std::move(luaPeer));
  if (!gun) return nullptr;
  gun->transform().SetParent(&seat, false);
  gun->transform().SetLocalPosition(gh::Vec3(0));
  gun->transform().SetLocalRotation(gh::math::kIdentity);
  gun->gameObject().SetActive(true);
  return gun;
}

void FarmScript::FireBullet(int seatIndex, const std::string& prefab, gh::lua::TableRef luaPeer,
                            float rotation, float speed) {
  gh::Transform& seat = SeatAt(Seats, seatIndex);
  GunScript* gun = seat.gameObject().GetComponentInChildren<GunScript>();
  if (!gun) {
    FarmScriptLog().Error("There is no gun at seat {0}", seatIndex);
    return;
  }
  // The gun shoots before a bullet is taken, so its side of the shot happens even when the bullet
  // template turns out to be unusable.
  gh::Vec2 muzzle = gun->OnShootInternal(rotation);
  float r = rotation * kPi / 180.0f;
  // Rotation is in degrees, counted from the x axis: 90 at speed 10 gives (0, 10).
  gh::Vec2 v = gh::Vec2(std::cos(r), std::sin(r)) * speed;
  BulletScript* bullet = FarmFactory::CreateBullet(prefab, std::move(luaPeer));
  if (!bullet) return;
  bullet->transform().SetParent(BulletParent ? &BulletParent->transform() : nullptr, false);
  // The bullet is still inactive, so the velocity is only stored here and takes effect on
  // activation.
  bullet->SetSpeed(v);
  // Body and transform are both moved to the muzzle so that physics and picture start together;
  // only the transform has the depth of -1.
  if (gh::Rigidbody2D* rb = bullet->RigidBody()) rb->SetPosition(muzzle);
  bullet->transform().SetPosition({muzzle.x, muzzle.y, -1});
  bullet->gameObject().SetActive(true);
}

// ---- effects, locks -------------------------------------------------------

void FarmScript::ShowEffect(const std::string& prefabName, float duration,
                            const gh::Vec3& position) {
  gh::Transform& effect = FarmFactory::CreateEffect(prefabName);
  effect.SetParent(EffectParent ? &EffectParent->transform() : nullptr, false);
  effect.SetPosition(position);
  effect.gameObject().SetActive(true);
  // A reference that notices destruction: if the effect is gone when the delay ends, Get() gives
  // null and the return ignores it.
  gh::ObjectRef<gh::GameObject> ref(effect.gameObject());
  DelayCall(duration, [ref] { FarmFactory::ReturnGameObject(ref.Get()); });
}

bool FarmScript::LockFish(const gh::Vec2& clickPoint) {
  // A NaN point makes a query box that overlaps everything.
  if (!std::isfinite(clickPoint.x) || !std::isfinite(clickPoint.y)) return false;
  gh::Vec3 p = delegate() ? delegate()->CalculatePosition(MainCamera, clickPoint) : gh::Vec3(0);
  // Conversion can still yield a value that is not finite, for instance when it divides by a zero
  // screen height.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  auto mask = static_cast<std::uint32_t>(GameConstants::Mask_Fish);
  // A circle of radius 0.01 moved up by 0.01 is practically a point test, limited to the fish
  // layers by the mask.
  gh::RaycastHit2D hit =
      gh::Physics2DWorld::Of(world()).CircleCast({p.x, p.y}, 0.01f, {0, 1}, 0.01f, mask);
  if (!hit.rigidbody) return false;
  auto* fish = hit.rigidbody->gameObject().GetComponent<FishScript>();
  if (!fish) {
    FarmScriptLog().Warning("Cannot lock to {0} without FishScript",
                            hit.rigidbody->gameObject().name());
    return false;
  }
  if (!fish->isActiveAndEnabled()) return false;  // being removed
  // Clicking the fish that is already locked succeeds without unlocking and locking it again.
  if (fish != FishScript::LockedFish()) {
    ClearLockFish();
    fish->Lock();
    FishScript::SetLockedFish(fish);
  }
  return true;
}

bool FarmScript::LockDirectFish(FishScript* fishScript) {
  if (!fishScript || fishScript->IsOutOfBox()) return false;
  // Unlike LockFish, this also releases and relocks a fish that is already the locked one.
  ClearLockFish();
  fishScript->Lock();
  FishScript::SetLockedFish(fishScript);
  return true;
}

void FarmScript::ClearLockFish() {
  if (FishScript* locked = FishScript::LockedFish()) {
    locked->Unlock(false);
    FishScript::SetLockedFish(nullptr);
  }
}

// ---- camera shake and bottoms ---------------------------------------------

bool FarmScript::IsShaking() const {
  return _shakeTweener.valid() && _shakeTweener.IsActive();
}

void FarmScript::Shake(float amplitude, float duration) {
  // A shake in progress runs to its end; a request made meanwhile is dropped, not queued.
  if (IsShaking()) return;
  _shakeOffset = gh::Vec3(0);
  _shakeTweener = world()
                      .tweens()
                      .Value(0.0f, 1.0f, duration,
                             [this, amplitude](float progress) {
                               // Jitter of the given amplitude, dying away towards the end.
                               std::uniform_real_distribution<float> u(-1.0f, 1.0f);
                               // The limit on each axis falls in a straight line: amplitude 0.4 at
                               // progress 0.75 leaves at most 0.1.
                               float a = amplitude * (1.0f - progress);
                               _shakeOffset = {u(_shakeRandom) * a, u(_shakeRandom) * a, 0};
                             })
                      .SetTarget(this)
                      .OnComplete([this] { OnShakeOver(); });
}

void FarmScript::OnShakeOver() {
  // LateUpdate stops writing once the shake ends, so the camera would otherwise stay at its last
  // jittered place.
  if (MainCamera) MainCamera->transform().SetLocalPosition(_cameraOrigin);
  _shakeOffset = gh::Vec3(0);
  _shakeTweener = {};
}

void FarmScript::SetBottom(const std::string& bottomName) {
  if (!Bottom) return;
  gh::Transform& bottom = Bottom->transform();
  // Made first: a name without a template keeps the bottom that is shown.
  gh::Transform& b = FarmFactory::CreateBottom(bottomName);
  // The new picture has no parent yet, so clearing the holder removes only the earlier ones.
  GameUtils::ClearChildren(bottom);
  b.SetParent(&bottom, false);
  b.SetLocalPosition(gh::Vec3(0));
  b.gameObject().SetActive(true);
  // Grows with each picture, so a newer one is sorted above those before it.
  _bottomZOrder += 10;
  GameUtils::SetSpriteZOrder(b, _bottomZOrder);
  CurrentBottom = &b.gameObject();
  if (gh::SpriteRenderer* sprite = FirstSprite(b); sprite && MainCamera) {
    // Measured without the bottom holder's own scale, so that the picture
    // covers the screen however often the bottom is set.
    const gh::ScreenInfo& screen = world().application().screen;
    float o = MainCamera->orthographicSize;
    gh::Vec3 e = sprite->bounds().extents;
    gh::Vec3 s = bottom.localScale();
    // A holder axis scaled to zero gives extent 0 here, and the test below then leaves the scale
    // alone. With o = 5, a 1334 x 750 screen and extents of 6.67 by 3.75, both axes end at about
    // 1.33.
    float ex = s.x != 0 ? e.x / std::fabs(s.x) : 0, ey = s.y != 0 ? e.y / std::fabs(s.y) : 0;
    if (ex > 0 && ey > 0 && screen.height > 0)
      bottom.SetLocalScale(
          {o * static_cast<float>(screen.width) / static_cast<float>(screen.height) / ex, o / ey,
           1});
  }
  if (IsShaking()) {
    gh::TweenHandle shake = _shakeTweener;  // completing it clears _shakeTweener
    shake.Kill(true);
    OnShakeOver();  // the camera ends at its origin whether or not completion ran
  }
}

// Sweeps the wave from right to left with the new picture following it, while the old picture
// stays until the sweep is over. An empty name sends the wave alone.
void FarmScript::ChangeBottom(const std::string& newBottom, float duration) {
  // Without time to sweep, the new picture takes the old one's place at once
  // (a sweep at speed 0 would leave it off screen and the old one gone).
  if (!(duration > 0)) {
    if (!newBottom.empty() && Bottom) ChangeBottomAtOnce(newBottom);
    return;
  }
  if (!Wave || !BoundsLeft || !BoundsRight || !Bottom) return;
  float fromX = BoundsRight->transform().localPosition().x;
  // One wave width beyond the left bound, so the wave leaves completely. With bounds at 9 and -9,
  // width 4 and duration 2, it covers 22 units at speed 11.
  float toX = BoundsLeft->transform().localPosition().x - Wave->Width;
  float speed = duration > 0 ? (fromX - toX) / duration : 0;
  Wave->MoveFromTo({fromX, 0, 0}, {toX, 0, 0}, speed);
  if (newBottom.empty()) return;
  gh::Transform& bottom = Bottom->transform();
  gh::Transform& b = FarmFactory::CreateBottom(newBottom);
  b.SetParent(&bottom, false);
  float scaleX = bottom.localScale().x != 0 ? bottom.localScale().x : 1.0f;
  gh::SpriteRenderer* sprite = FirstSprite(b);
  float halfWidth = sprite ? sprite->bounds().extents.x : 0;
  // One full picture width in the holder's local units, plus the wave's offset, so the picture
  // starts to the right of the centre it will settle on.
  float startX = halfWidth / scaleX * 2 + Wave->CenterOffset;
  b.SetLocalPosition({startX, 0, 0});
  _bottomZOrder += 10;
  GameUtils::SetSpriteZOrder(b, _bottomZOrder);
  auto* mover = b.gameObject().GetComponent<MoveObject>();
  // A pooled picture may still have the mover from an earlier change, so one is added only when
  // missing.
  if (!mover) mover = &b.gameObject().AddComponent<MoveObject>();
  // The mover works in the holder's local units: with a holder scale of 2, speed 11 becomes 5.5
  // and still looks like 11 from outside.
  mover->MoveFromTo({startX, 0, 0}, {0, 0, 0}, speed / scaleX);
  gh::ObjectRef<gh::GameObject> incoming(b.gameObject());
  // The extra 0.1 seconds let the sweep finish before the old picture is taken from behind the new
  // one.
  DelayCall(duration + 0.1f, [this, incoming] {
    FarmFactory::ReturnGameObject(CurrentBottom.Get());
    CurrentBottom = incoming;
  });
}

// Uses Bottom without a check, so the caller must have made sure it is set.
void FarmScript::ChangeBottomAtOnce(const std::string& newBottom) {
  gh::Transform& b = FarmFactory::CreateBottom(newBottom);
  b.SetParent(&Bottom->transform(), false);
  b.SetLocalPosition(gh::Vec3(0));
  _bottomZOrder += 10;
  GameUtils::SetSpriteZOrder(b, _bottomZOrder);
  // A mover left from an earlier sweep of this pooled picture could otherwise carry it away from
  // the centre.
  if (auto* mover = b.gameObject().GetComponent<MoveObject>()) mover->SetEnabled(false);
  b.gameObject().SetActive(true);
  // The old picture goes only after the new one is shown, so there is no empty moment between
  // them.
  FarmFactory::ReturnGameObject(CurrentBottom.Get());
  CurrentBottom = &b.gameObject();
}

// ---- routines and clearing ------------------------------------------------

void FarmScript::DelayCall(float seconds, std::function<void()> callback) {
  StartRoutine(DelayCallIEnumerator(seconds, std::move(callback)));
}

// The callback is held by value because the routine lives on after DelayCall returns; an empty one
// is simply skipped.
gh::Routine FarmScript::DelayCallIEnumerator(float seconds, std::function<void()> callback) {
  co_await gh::Seconds{seconds};
  if (callback) callback();
}

void FarmScript::ClearTransform(gh::Transform* transform) {
  if (!transform) return;
  // Counts down because a returned child leaves this list for the pool's root. The bound is tested
  // again in case one return takes away more than one child.
  for (int i = transform->childCount() - 1; i >= 0; --i)
    if (i < transform->childCount())
      FarmFactory::ReturnGameObject(&transform->GetChild(i)->gameObject());
}

void FarmScript::ClearAll() {
  // The lock is released first, while the locked fish is still in play and not yet back in its
  // pool.
  ClearLockFish();
  ClearTransform(FishParent ? &FishParent->transform() : nullptr);
  ClearTransform(BulletParent ? &BulletParent->transform() : nullptr);
  ClearTransform(EffectParent ? &EffectParent->transform() : nullptr);
  // Guns go back but the seats stay, ready for SetGun; empty slots are ignored.
  for (gh::Transform* seat : Seats) ClearTransform(seat);
}

void FarmScript::Destroy() {
  // Pooled objects go back first, or those parented under the farm would be destroyed with it.
  ClearAll();
  world().Destroy(gameObject());
}

}  // namespace Game
