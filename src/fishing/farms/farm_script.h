#pragma once
// The fish tank. The scripts make one farm per fish game and drive it by
// calls: they keep its clock in step with the game server, set up seats and
// guns, create fish with server birth times, fire bullets, lock fish for
// auto-aim, show effects, change the sea bottom behind a wave, shake the
// camera and clear or destroy the scene. The farm never calls into Lua.
//
// The conversion from the scripts' design coordinates (screen pixels, path
// design units) to world coordinates lives in the implementation object
// (IFarm), so a farm template can name another one. World-coordinate paths
// are made once per (path id, rotation) and shared by every fish on them.
//
// Clock: milliseconds since 1970-01-01 of the local wall clock; TimeOffset
// turns it into the server's clock (it absorbs the time-zone difference too).
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fishing/farms/farm_default.h"
#include "fishing/paths/fish_path.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/math/math.h"
#include "platform/tween/tween_manager.h"
#include "scripting/injectable_script.h"

namespace gh {
class Camera;
class BoxCollider2D;
}  // namespace gh

namespace Game {

class FarmScript;
class FishScript;
class GunScript;
class ShadowRender;
class WaveScript;

class FarmScript : public InjectableScriptOf<IFarm, Farms::FarmDefault> {
 public:
  FarmScript();
  ~FarmScript() override;

  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }

  // The most recently woken farm.
  static FarmScript* Instance() { return instance_.Get(); }
  // The main camera: the farm's when there is a farm (finding the camera by
  // its tag walks every object of the scene).
  static gh::Camera* SceneCamera(gh::World& world);

  // Clock, in milliseconds.
  static inline std::int64_t TimeOffset = 0;
  static std::int64_t NowMilliSecond();
  static double NowMilliSecondD() { return static_cast<double>(NowMilliSecond()); }
  static std::int64_t NowL() { return NowMilliSecond() + TimeOffset; }
  static double NowD() { return static_cast<double>(NowL()); }
  // Server time minus a delay correction, both in milliseconds.
  static void SetTimeOffset(double time, float delay);
  // Where the local wall clock is read (tests set a fixed one); null: the system clock.
  static void SetWallClock(std::function<std::int64_t()> millisecondsSince1970);

  // Editor-set parts of the farm template.
  gh::Camera* MainCamera = nullptr;
  gh::GameObject* BoundsUp = nullptr;
  gh::GameObject* BoundsDown = nullptr;
  gh::GameObject* BoundsLeft = nullptr;
  gh::GameObject* BoundsRight = nullptr;
  gh::GameObject* FishParent = nullptr;
  gh::GameObject* BulletParent = nullptr;
  gh::GameObject* EffectParent = nullptr;
  gh::GameObject* SeatParent = nullptr;
  gh::GameObject* Platform = nullptr;
  gh::GameObject* Bottom = nullptr;
  gh::BoxCollider2D* Box = nullptr;
  WaveScript* Wave = nullptr;
  // Given the main camera at wake-up.
  Game::ShadowRender* ShadowRender = nullptr;

  std::vector<gh::Transform*> Seats;
  // Held by reference: a script may destroy the bottom's object itself.
  gh::ObjectRef<gh::GameObject> CurrentBottom;

  float WorldScale() const;
  gh::Vec2 CalculateScreenPoint(const gh::Vec3& position) const;
  void SetFishFlip(bool flipX, bool flipY);
  void Shake(float amplitude, float duration);
  bool IsShaking() const;
  void SetBottom(const std::string& bottomName);
  // The wave sweeps over `duration` seconds and the new picture follows it; a
  // duration of 0 or less shows the new picture at once, without a wave.
  void ChangeBottom(const std::string& newBottom, float duration);
  void SetSeats(const std::vector<gh::Vec2>& seatPoints);
  void SetGun(int seatIndex, const std::string& prefab, gh::lua::TableRef luaPeer = {});
  void FireBullet(int seatIndex, const std::string& prefab, gh::lua::TableRef luaPeer,
                  float rotation, float speed);
  void SetFishPauseSwim(bool pause) { _isFishPauseSwim = pause; }
  bool isFishPauseSwim() const { return _isFishPauseSwim; }
  // bornTime: milliseconds on the server clock; lifeTime: seconds.
  void CreateFish(const std::string& prefab, gh::lua::TableRef luaPeer, int pathId, int pathType,
                  float rotation, double bornTime, float lifeTime);
  void ShowEffect(const std::string& prefabName, float duration, const gh::Vec3& position);
  bool LockFish(const gh::Vec2& clickPoint);
  bool LockDirectFish(FishScript* fishScript);
  void ClearLockFish();
  void ClearAll();
  void Destroy();

  // Host side.
  GunScript* CreateGun(const std::string& prefab, gh::lua::TableRef luaPeer, gh::Transform& seat);
  // passTime in milliseconds.
  FishScript* CreateFishInternal(const std::string& prefab, gh::lua::TableRef luaPeer, int pathId,
                                 int pathType, float rotation, double passTime, float lifeTime);
  SharedFishPath GetFishPaths(int pathId, float rotation, bool& is3v);
  int GetFishZOrder();
  // Runs `callback` after `seconds` of game time, unless the farm is
  // deactivated or destroyed first.
  void DelayCall(float seconds, std::function<void()> callback);
  void ClearTransform(gh::Transform* transform);
  void OnShakeOver();

  size_t CachedPathCount() const { return _fishPaths.size() + _fishPaths3V.size(); }
  int BottomZOrder() const { return _bottomZOrder; }
  const gh::Vec3& CameraOrigin() const { return _cameraOrigin; }
  IFarm* Implementation() const { return delegate(); }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static inline gh::ObjectRef<FarmScript> instance_;
  static std::function<std::int64_t()>& WallClock();
  gh::Routine DelayCallIEnumerator(float seconds, std::function<void()> callback);
  void ChangeBottomAtOnce(const std::string& newBottom);
  gh::Routine DelayedFish(float seconds, std::string prefab, gh::lua::TableRef luaPeer, int pathId,
                          int pathType, float rotation, float lifeTime);

  std::map<std::string, SharedFishPath, std::less<>> _fishPaths;
  std::map<std::string, SharedFishPath, std::less<>> _fishPaths3V;
  int _fishIndex = 0;
  int _bottomZOrder = 0;
  bool _isFishFlipX = false;
  bool _isFishFlipY = false;
  bool _isFishPauseSwim = false;
  gh::TweenHandle _shakeTweener;
  gh::Vec3 _shakeOffset{0};
  std::minstd_rand _shakeRandom{20240601u};
  gh::Vec3 _cameraOrigin{0};
};

}  // namespace Game
