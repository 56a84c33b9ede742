// Lua binding of the engine's random numbers (static, module "Engine").
//
//   Engine.Random.InitState(42)            -- the same numbers every run
//   local n = Engine.Random.Range(1, 11)   -- integers: min included, max excluded
//   local f = Engine.Random.Range(0.0, 1.0), Engine.Random.value
#include <cmath>

#include "platform/engine/engine_random.h"
#include "platform/engine/lua_engine.h"
#include "platform/lua/bind.h"

namespace gh {

namespace {

RandomSource& Source(lua_State* L) {
  return EngineRandom::Of(NeedWorld(LuaWorld(L)));
}

bool IsWhole(double v) {
  return std::isfinite(v) && std::trunc(v) == v;
}

}  // namespace

void RegisterRandomLua(lua::Binder& b) {
  b.Module("Engine")
      .StaticClass("Random")
      .Function(
          "InitState",
          [](lua_State* L, double seed) {
            Source(L).Seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(std::trunc(seed))));
          })
      .Function("Range",
                [](lua_State* L, double min, double max) -> double {
                  // Whole numbers: an integer in [min, max) (min when max <= min); else a float in
                  // [min, max].
                  if (IsWhole(min) && IsWhole(max)) {
                    const int lo = static_cast<int>(min), hi = static_cast<int>(max);
                    return hi <= lo ? lo : Source(L).Range(lo, hi - 1);
                  }
                  return Source(L).Range(static_cast<float>(min), static_cast<float>(max));
                })
      .StaticProperty("value", [](lua_State* L) { return Source(L).Value(); });
}

}  // namespace gh
