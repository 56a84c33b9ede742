// Lua binding of the engine's random numbers (static, module "Engine").
//
//   Engine.Random.InitState(42)            -- the same numbers every run
//   local n = Engine.Random.Range(1, 11)   -- integers: min included, max excluded
//   local f = Engine.Random.Range(0.0, 1.0), Engine.Random.value
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/engine/engine_random.h"
#include "platform/engine/lua_engine.h"
#include "platform/lua/bind.h"

namespace gh {

namespace {

RandomSource& Source(lua_State* L) {
  return EngineRandom::Of(NeedWorld(LuaWorld(L)));
}

// Whole numbers an int holds: the integer form of Range.
bool IsWholeInt(double v) {
  return std::isfinite(v) && std::trunc(v) == v && v >= std::numeric_limits<int>::min() &&
         v <= std::numeric_limits<int>::max();
}

}  // namespace

void RegisterRandomLua(lua::Binder& b) {
  b.Module("Engine")
      .StaticClass("Random")
      .Function(
          "InitState",
          [](lua_State* L, double seed) {
            // Converting a NaN, an infinity or a number beyond 64 bits is undefined.
            if (!std::isfinite(seed) || std::fabs(seed) >= 9.2e18)
              throw std::invalid_argument("Engine.Random.InitState takes a finite seed below 2^63");
            Source(L).Seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(std::trunc(seed))));
          })
      .Function("Range",
                [](lua_State* L, double min, double max) -> double {
                  // Whole numbers: an integer in [min, max) (min when max <= min); else a float in
                  // [min, max].
                  if (IsWholeInt(min) && IsWholeInt(max)) {
                    const int lo = static_cast<int>(min), hi = static_cast<int>(max);
                    return hi <= lo ? lo : Source(L).Range(lo, hi - 1);
                  }
                  // In double: the bounds may lie beyond a float's range.
                  return min + (max - min) * static_cast<double>(Source(L).Value());
                })
      .StaticProperty("value", [](lua_State* L) { return Source(L).Value(); });
}

}  // namespace gh
