// Lua bindings of the fish-shooting engine, module "Game".
//
//   if Game.FishPathConfig.CheckVersion() then           -- new resources: push the paths again
//     Game.FishPathConfig.StartPush(1)
//     Game.FishPathConfig.PushData(8, 0, 288, 0, 512, 400, 0, 1024, 288, 0)  -- duration, start,
//     control, end Game.FishPathConfig.PushData(6, 800, 100, 0, 600, 0, 0)                --
//     duration, control, end Game.FishPathConfig.EndPush(false, false)
//   end
//   Game.FarmFactory.PrepareFish("FishSmall", 10)
//   local farm = Game.FarmFactory.CreateFarm("FishFarm", {})
//   Game.FarmScript.SetTimeOffset(serverMs, 0)
//   farm:SetSeats({{x = 667, y = 40}})
//   farm:SetGun(0, "Gun", gunPeer)
//   farm:CreateFish("FishSmall", fishPeer, 1, 2, 0, Game.FarmScript.NowD, 30)
//   farm:FireBullet(0, "Bullet", bulletPeer, 90, 8)
//   farm:LockFish({x = 600, y = 400})
//
// Peers are tables of hook functions; every hook gets the fish, bullet or
// gun object itself as its first argument:
//   function fishPeer.OnHit(fish, bullet) fish:Dead() end
//   function bulletPeer.OnTriggerFish(bullet, fish) return not fish.IsDead end
//   function bulletPeer.OnCollisionBound(bullet, boundName) return false end
// Objects the factory hands out besides scripts (marks, icon models,
// bottoms, effects) come as game objects.
#include <optional>
#include <stdexcept>
#include <tuple>

#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/guns/gun_script.h"
#include "fishing/lua_fishing.h"
#include "fishing/paths/fish_path_config.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/rigidbody2d.h"
#include "scripting/lua_injectable_script.h"

namespace gh::lua {

// A path segment as a table {StartPoint = {x, y, z}, EndedPoint = ..., CtrlPoint = ..., Duration =
// s}.
template <>
struct Type<Game::FishPath> {
  static constexpr const char* kApiName = "FishPath";
  // Accepts any table. The fields are not examined here, so a table that lacks some of them still
  // counts as a segment.
  static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
  // Pushes each field on the Lua stack, reads it from the top and removes all four at the end. A
  // value that is not a table gives a default segment instead of an error. A Duration that is
  // missing or cannot be converted to a number becomes 0, which is what lua_tonumber returns then.
  static Game::FishPath Get(lua_State* L, int i) {
    Game::FishPath p;
    if (!lua_istable(L, i)) return p;
    // The pushes below move the top of the stack. A relative index such as -1 would name the
    // StartPoint value, not the table, after the first lua_getfield, so it is made absolute first.
    i = AbsIndex(L, i);
    lua_getfield(L, i, "StartPoint");
    p.StartPoint = lua::Get<Vec3>(L, -1);
    lua_getfield(L, i, "EndedPoint");
    p.EndedPoint = lua::Get<Vec3>(L, -1);
    lua_getfield(L, i, "CtrlPoint");
    p.CtrlPoint = lua::Get<Vec3>(L, -1);
    lua_getfield(L, i, "Duration");
    p.Duration = static_cast<float>(lua_tonumber(L, -1));
    // One pop for the four values pushed above, leaving the stack as the caller had it.
    lua_pop(L, 4);
    return p;
  }
  // The strict counterpart of Get: a wrong argument raises a type error here, before Get could
  // quietly turn it into a default segment.
  static Game::FishPath Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "FishPath table");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Game::FishPath& p) {
    // Reserves room for four named fields and no array part. Each value pushed next lies above the
    // table, which is why lua_setfield addresses the table as -2; it also pops the value, so in
    // the end only the finished table remains on the stack.
    lua_createtable(L, 0, 4);
    lua::Push(L, p.StartPoint);
    lua_setfield(L, -2, "StartPoint");
    lua::Push(L, p.EndedPoint);
    lua_setfield(L, -2, "EndedPoint");
    lua::Push(L, p.CtrlPoint);
    lua_setfield(L, -2, "CtrlPoint");
    lua_pushnumber(L, p.Duration);
    lua_setfield(L, -2, "Duration");
  }
};

}  // namespace gh::lua

namespace Game {
namespace {

using gh::Vec2;
using gh::Vec3;

// Finds the world that belongs to a Lua state through a pointer in the state's registry. The host
// must have stored it under this key before a script calls a function that needs the scene. A
// missing entry reads as null and ends in the exception below.
gh::World& WorldOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<gh::World*>(lua_touserdata(L, -1));
  // Popped before the null test, so the stack is balanced on the throwing path too.
  lua_pop(L, 1);
  if (!world) throw std::runtime_error("this Lua state has no world");
  return *world;
}

// The factory works in the scene of the state that calls it.
void BindFactory(lua_State* L) {
  // Called first by the Prepare and Create functions below, because they need a scene to work in.
  // The return, enable and clear functions do not call it and use the factory as it is bound at
  // that time.
  gh::World& world = WorldOf(L);
  // Binds only when the calling state's world differs from the bound one, so repeated calls from
  // one scene do not bind again.
  if (FarmFactory::BoundWorld() != &world) FarmFactory::Bind(world);
}

// {[id] = {segment, ...}, ...}
int PushPathMap(lua_State* L, const FishPathConfig::PathMap& map) {
  // A new table is built on each call. The map's size is given as the hash part, because path ids
  // are keys that need not start at 1 or follow each other.
  lua_createtable(L, 0, static_cast<int>(map.size()));
  for (const auto& [id, path] : map) {
    gh::lua::Push(L, path);
    // Stores the path under its id and pops it, so the table is on top again for the next round.
    // The raw form skips metamethods, which a new table does not have.
    lua_rawseti(L, -2, id);
  }
  // The number of results left on the stack for Lua: just the table.
  return 1;
}

// Converts the factory's transforms for the Create functions whose results have no script class of
// their own.
gh::GameObject* ObjectOf(gh::Transform& t) {
  return &t.gameObject();
}

// Exposes the path configuration as a class without instances. CheckVersion and PushData each have
// two forms: with or without a version string, and with ten or seven numbers. The property getters
// rebuild their tables from the maps whenever they run, so a script that needs many paths should
// keep the table rather than read the property in a loop.
void RegisterPathConfig(gh::lua::Binder& b) {
  b.Module("Game")
      .StaticClass("FishPathConfig")
      .Function(
          "CheckVersion", [] { return FishPathConfig::CheckVersion(); },
          [](const std::string& version) { return FishPathConfig::CheckVersion(version); })
      .Function("StartPush", &FishPathConfig::StartPush)
      .Function(
          "PushData",
          [](float d, float sx, float sy, float sz, float cx, float cy, float cz, float ex,
             float ey,
             float ez) { FishPathConfig::PushData(d, sx, sy, sz, cx, cy, cz, ex, ey, ez); },
          [](float d, float cx, float cy, float cz, float ex, float ey, float ez) {
            // Seven numbers are the duration, the control point and the end point; the start point
            // is left out.
            FishPathConfig::PushData(d, cx, cy, cz, ex, ey, ez);
          })
      .Function("EndPush", &FishPathConfig::EndPush)
      // paths, is3v = GetPath(id, is3v)
      .Function("GetPath",
                [](int id, std::optional<bool> is3v) {
                  // A second argument that is omitted or nil counts as false.
                  bool flag = is3v.value_or(false);
                  const FishPathArray& path = FishPathConfig::GetPath(id, flag);
                  // The flag is returned after the call, in the state GetPath left it. The tuple
                  // holds a copy of the path, so the result does not refer to the configuration's
                  // storage, and its two parts become the two Lua results.
                  return std::tuple<FishPathArray, bool>(path, flag);
                })
      .StaticProperty("ALLPaths",
                      [](lua_State* L) { return PushPathMap(L, FishPathConfig::ALLPaths()); })
      .StaticProperty("ALLPaths3V",
                      [](lua_State* L) { return PushPathMap(L, FishPathConfig::ALLPaths3V()); });
}

// The lua_State parameter of these functions is not an argument of the script: a script calls
// PrepareFish with just a name and an amount. It is there so that BindFactory can find the calling
// scene. Return has one overload for each of the fish, bullet and gun scripts, and farms have none
// here.
void RegisterFactory(gh::lua::Binder& b) {
  b.Module("Game")
      .StaticClass("FarmFactory")
      .Function("ReturnGameObject",
                [](gh::GameObject* object) { FarmFactory::ReturnGameObject(object); })
      .Function("SetEnable", &FarmFactory::SetEnable)
      .Function("PrepareFish",
                [](lua_State* L, const std::string& name, int amount) {
                  // Has to come before the factory call, which works in whichever scene is bound
                  // at that moment.
                  BindFactory(L);
                  FarmFactory::PrepareFish(name, amount);
                })
      .Function("PrepareBullet",
                [](lua_State* L, const std::string& name, int amount) {
                  BindFactory(L);
                  FarmFactory::PrepareBullet(name, amount);
                })
      .Function("PrepareGun",
                [](lua_State* L, const std::string& name, int amount) {
                  BindFactory(L);
                  FarmFactory::PrepareGun(name, amount);
                })
      .Function("CreateFarm",
                [](lua_State* L, const std::string& name, gh::lua::TableRef peer) {
                  BindFactory(L);
                  // The peer reference arrives by value and is moved on to the factory, since it
                  // is not needed here afterwards.
                  return FarmFactory::CreateFarm(name, std::move(peer));
                })
      .Function("CreateFish",
                [](lua_State* L, const std::string& name, gh::lua::TableRef peer) {
                  BindFactory(L);
                  return FarmFactory::CreateFish(name, std::move(peer));
                })
      .Function("CreateBullet",
                [](lua_State* L, const std::string& name, gh::lua::TableRef peer) {
                  BindFactory(L);
                  return FarmFactory::CreateBullet(name, std::move(peer));
                })
      .Function("CreateGun",
                [](lua_State* L, const std::string& name, gh::lua::TableRef peer) {
                  BindFactory(L);
                  return FarmFactory::CreateGun(name, std::move(peer));
                })
      .Function("CreateMask",
                [](lua_State* L, const std::string& name) {
                  BindFactory(L);
                  // The factory's result is a transform, and the script receives the game object
                  // it belongs to.
                  return ObjectOf(FarmFactory::CreateMask(name));
                })
      .Function("CreateFishModel",
                [](lua_State* L, const std::string& name) {
                  BindFactory(L);
                  return ObjectOf(FarmFactory::CreateFishModel(name));
                })
      .Function("CreateBottom",
                [](lua_State* L, const std::string& name) {
                  BindFactory(L);
                  return ObjectOf(FarmFactory::CreateBottom(name));
                })
      .Function("CreateEffect",
                [](lua_State* L, const std::string& name) {
                  BindFactory(L);
                  return ObjectOf(FarmFactory::CreateEffect(name));
                })
      .Function("ClearAll", &FarmFactory::ClearAll)
      .Function(
          "Return", [](FishScript* s) { FarmFactory::Return(s); },
          [](BulletScript* s) { FarmFactory::Return(s); },
          [](GunScript* s) { FarmFactory::Return(s); });
}

// Binds the fish's injectable base under its own name, then FishScript with that base, so scripts
// see both levels of the class.
void RegisterFish(gh::lua::Binder& b) {
  BindInjectableScriptOf<IFish, Fishes::FishDefault>(
      b, "InjectableScript_Game_IFish_Game_Fishes_FishDefault");
  // Color is the one property here with a setter. It goes through SetColorProperty, which keeps
  // the tint so that a later read returns it; the plain SetColor, which does not keep it, is left
  // out. Host-side steps such as Reset, Lock and Unlock are left out as well, so a pass time set
  // by a script waits until the host resets the fish.
  b.Module("Game")
      .Class<FishScript, InjectableScriptOf<IFish, Fishes::FishDefault>>("FishScript")
      .Function("SetSpeedScale", &FishScript::SetSpeedScale)
      .Function("SetFishPath",
                [](FishScript& fish, int pathType, std::vector<FishPath> paths, bool is3v) {
                  // The segments have already been converted from Lua tables into a vector, which
                  // is moved into a shared array of constant content. The fish can hold that array
                  // as long as it needs, and later changes to the script's table do not reach it.
                  fish.SetFishPath(pathType,
                                   std::make_shared<const FishPathArray>(std::move(paths)), is3v);
                })
      .Function("SetPassTime", &FishScript::SetPassTime)
      .Function("SetLifeTime", &FishScript::SetLifeTime)
      .Function("SetZOrder", &FishScript::SetZOrder)
      .Function("SetLockMark", &FishScript::SetLockMark)
      .Function("SetText",  // nil shows no text
                [](FishScript& fish, std::optional<std::string> text) {
                  fish.SetText(text.value_or(""));
                })
      .Function("SetIcon", &FishScript::SetIcon)
      .Function("Dead", &FishScript::Dead)
      .Function("Remove", &FishScript::Remove)
      .Function("CheckOutOfScreen", &FishScript::CheckOutOfScreen)
      .Function("IsOutOfBox", &FishScript::IsOutOfBox)
      .Property("RigidBody", [](FishScript& f) { return f.RigidBody(); })
      .Property("FishColliders", [](FishScript& f) { return f.FishColliders(); })
      .Property("FishModel",
                [](FishScript& f) {
                  // Builds a new list on each read, in the order FishModel gives. Scripts get game
                  // objects in place of transforms, and changing the list does not change the
                  // fish's own.
                  std::vector<gh::GameObject*> parts;
                  for (gh::Transform* t : f.FishModel()) parts.push_back(&t->gameObject());
                  return parts;
                })
      .Property("Position", &FishScript::Position)
      .Property("AimPoint", &FishScript::AimPoint)
      .Property("ScreenPoint", &FishScript::ScreenPoint)
      .Property("ZOrder", &FishScript::ZOrder)
      .Property("IsDead", &FishScript::IsDead)
      .Property("SpeedScale", &FishScript::SpeedScale)
      .Property("Color", &FishScript::GetColor, &FishScript::SetColorProperty);
}

void RegisterBullet(gh::lua::Binder& b) {
  BindInjectableScriptOf<IBullet, Bullets::BulletDefault>(
      b, "InjectableScript_Game_IBullet_Game_Bullets_BulletDefault");
  // Scripts can set a bullet's speed and remove it, while its body and screen point have getters
  // only. Hits and bounces reach the script through the hooks of its peer, not through this class.
  b.Module("Game")
      .Class<BulletScript, InjectableScriptOf<IBullet, Bullets::BulletDefault>>("BulletScript")
      .Function("SetSpeed", &BulletScript::SetSpeed)
      .Function("Remove", &BulletScript::Remove)
      .Property("RigidBody", [](BulletScript& s) { return s.RigidBody(); })
      .Property("ScreenPoint", [](BulletScript& s) { return s.ScreenPoint(); });
}

void RegisterGun(gh::lua::Binder& b) {
  BindInjectableScriptOf<IGun, Guns::GunDefault>(b,
                                                 "InjectableScript_Game_IGun_Game_Guns_GunDefault");
  // Each member is passed twice, as getter and as setter, so scripts read and write it directly.
  // OnShootInternal reads FireRadius at each shot, so a new value counts from the next one:
  // changing 30 to 40 at world scale 2 moves the muzzle from 60 to 80 units off the centre.
  b.Module("Game")
      .Class<GunScript, InjectableScriptOf<IGun, Guns::GunDefault>>("GunScript")
      .Property("Animation", &GunScript::Animation, &GunScript::Animation)
      .Property("FireRadius", &GunScript::FireRadius, &GunScript::FireRadius);
}

void RegisterFarm(gh::lua::Binder& b) {
  BindInjectableScriptOf<IFarm, Farms::FarmDefault>(
      b, "InjectableScript_Game_IFarm_Game_Farms_FarmDefault");
  // The clock properties are functions run on each read, so a script gets the current time and not
  // the time of registration. NowMilliSecond and NowL are cast to double, which holds whole
  // numbers exactly up to 2 to the power of 53.
  b.Module("Game")
      .Class<FarmScript, InjectableScriptOf<IFarm, Farms::FarmDefault>>("FarmScript")
      .Function("SetTimeOffset",
                [](double time, float delay) { FarmScript::SetTimeOffset(time, delay); })
      .Function("CalculateScreenPoint", &FarmScript::CalculateScreenPoint)
      .Function("SetFishFlip", &FarmScript::SetFishFlip)
      .Function("Shake", &FarmScript::Shake)
      .Function("SetBottom", &FarmScript::SetBottom)
      .Function("ChangeBottom", &FarmScript::ChangeBottom)
      .Function("SetSeats", [](FarmScript& f, std::vector<Vec2> seats) { f.SetSeats(seats); })
      .Function("SetGun", [](FarmScript& f, int seat, const std::string& prefab,
                             gh::lua::TableRef peer) { f.SetGun(seat, prefab, std::move(peer)); })
      .Function("FireBullet",
                [](FarmScript& f, int seat, const std::string& prefab, gh::lua::TableRef peer,
                   float rotation,
                   float speed) { f.FireBullet(seat, prefab, std::move(peer), rotation, speed); })
      .Function("SetFishPauseSwim", &FarmScript::SetFishPauseSwim)
      .Function("isFishPauseSwim", &FarmScript::isFishPauseSwim)
      .Function("CreateFish",
                [](FarmScript& f, const std::string& prefab, gh::lua::TableRef peer, int pathId,
                   int pathType, float rotation, double bornTime, float lifeTime) {
                  // The birth time stays a double all the way. A float has 24 significant bits, so
                  // a millisecond clock near 1.5e12 would move in steps of 131072 ms, over two
                  // minutes, and fish would start at the wrong place on their path. The life time
                  // is a short span, for which a float is enough.
                  f.CreateFish(prefab, std::move(peer), pathId, pathType, rotation, bornTime,
                               lifeTime);
                })
      .Function("ShowEffect", &FarmScript::ShowEffect)
      .Function("LockFish", &FarmScript::LockFish)
      .Function("LockDirectFish",
                [](FarmScript& f, FishScript* fish) { return f.LockDirectFish(fish); })
      .Function("ClearLockFish", &FarmScript::ClearLockFish)
      .Function("ClearAll", &FarmScript::ClearAll)
      .Function("Destroy", &FarmScript::Destroy)
      .StaticProperty("NowMilliSecond",
                      [] { return static_cast<double>(FarmScript::NowMilliSecond()); })
      .StaticProperty("NowMilliSecondD", [] { return FarmScript::NowMilliSecondD(); })
      .StaticProperty("NowL", [] { return static_cast<double>(FarmScript::NowL()); })
      .StaticProperty("NowD", [] { return FarmScript::NowD(); });
}

}  // namespace

// Registers the two static classes and then the four script classes on one binder. Nothing here
// looks up the world; that happens when a script calls a factory function, so the world has to be
// in the registry by then but not yet during registration.
void RegisterFishingLua(gh::lua::Binder& b) {
  RegisterPathConfig(b);
  RegisterFactory(b);
  RegisterFish(b);
  RegisterBullet(b);
  RegisterFarm(b);
  RegisterGun(b);
}

}  // namespace Game
