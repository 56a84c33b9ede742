#pragma once
// The busy fish tank's common pieces, shared by the benchmarks that run it:
// twenty closed swimming loops and fish that swim theirs round and round.
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fishing/fishes/fish_default.h"
#include "fishing/lua_fishing.h"
#include "fishing/paths/fish_path_config.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "platform/math/math.h"
#include "scripting/delegate_factory_registry.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"

namespace bench_tank {

inline constexpr int kPaths = 20;

// A closed loop of three curved segments in design units (1024 x 576); each
// segment bends off the straight line by about `bend` at its middle.
struct Loop {
  gh::Vec2 a, b, c;
  float duration;
  gh::Vec2 bend{40, -30};
};

// `count` loops whose corners lie anywhere in the design area.
inline std::vector<Loop> MakeLoops(int count = kPaths) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(60, 964), y(40, 536), d(6, 12);
  std::vector<Loop> loops;
  for (int i = 0; i < count; ++i)
    loops.push_back({{x(rng), y(rng)}, {x(rng), y(rng)}, {x(rng), y(rng)}, d(rng)});
  return loops;
}

// `count` loops `scale` times the size of MakeLoops' ones (0 < scale <= 1),
// spread evenly over the design area: each loop's corners lie around a centre
// drawn anywhere, reflected back at the area's edges (which keeps the corners
// as evenly spread near the edges as in the middle).
inline std::vector<Loop> MakeSmallLoops(int count, float scale) {
  if (scale >= 1) return MakeLoops(count);
  std::mt19937 rng(7);
  constexpr float x0 = 60, x1 = 964, y0 = 40, y1 = 536;
  std::uniform_real_distribution<float> cx(x0, x1), cy(y0, y1), d(6, 12);
  std::uniform_real_distribution<float> dx(-(x1 - x0) * scale / 2, (x1 - x0) * scale / 2);
  std::uniform_real_distribution<float> dy(-(y1 - y0) * scale / 2, (y1 - y0) * scale / 2);
  auto reflect = [](float v, float lo, float hi) {
    if (v < lo) return lo + (lo - v);
    if (v > hi) return hi - (v - hi);
    return v;
  };
  std::vector<Loop> loops;
  for (int i = 0; i < count; ++i) {
    gh::Vec2 centre(cx(rng), cy(rng));
    auto corner = [&] {
      return gh::Vec2(reflect(centre.x + dx(rng), x0, x1), reflect(centre.y + dy(rng), y0, y1));
    };
    gh::Vec2 a = corner(), b = corner(), c = corner();
    loops.push_back({a, b, c, d(rng), gh::Vec2(40, -30) * scale});
  }
  return loops;
}

// The loops as the fish paths 1..kPaths, as a farm script pushes them.
inline void PushLoopPaths(const std::vector<Loop>& loops, const char* version) {
  Game::FishPathConfig::CheckVersion(version);
  for (size_t i = 0; i < loops.size(); ++i) {
    const Loop& l = loops[i];
    auto mid = [&](gh::Vec2 p, gh::Vec2 q) { return (p + q) * 0.5f + l.bend; };
    Game::FishPathConfig::StartPush(static_cast<int>(i) + 1);
    Game::FishPathConfig::PushData(l.duration, l.a.x, l.a.y, 0, mid(l.a, l.b).x, mid(l.a, l.b).y, 0,
                                   l.b.x, l.b.y, 0);
    Game::FishPathConfig::PushData(l.duration, mid(l.b, l.c).x, mid(l.b, l.c).y, 0, l.c.x, l.c.y,
                                   0);
    Game::FishPathConfig::PushData(l.duration, mid(l.c, l.a).x, mid(l.c, l.a).y, 0, l.a.x, l.a.y,
                                   0);
    Game::FishPathConfig::EndPush(false, false);
  }
}

// Fish that swim their path round and round.
class LoopingFish : public Game::Fishes::Fish2D {
 public:
  bool NextPathIndex(const Game::FishPathArray& paths, int& i) override {
    i = (i + 1) % static_cast<int>(paths.size());
    return true;
  }
};

// "LoopFishSmall" and "LoopFishBig": the sample's fish templates (loaded
// already) with looping fish.
inline void AddLoopingFishTemplates(gh::World& world) {
  Game::DelegateFactoryRegistry::Instance().Register<LoopingFish>("Bench.LoopingFish");
  for (const char* name : {"FishSmall", "FishBig"}) {
    nlohmann::json t = *world.templates().Find(name);
    t["name"] = std::string("Loop") + name;
    for (auto& c : t["components"])
      if (c.value("type", std::string()) == "FishScript")
        c["fields"]["DelegateTypeName"] = "Bench.LoopingFish";
    world.templates().Add(t["name"], t);
  }
}

// Binds what the tank's fish scripts use into `lua` for `world`, then runs the
// benchmark's Lua peers; false with `error` set when they do not load.
inline bool BindFishLua(gh::World& world, gh::lua::State& lua, const char* peers,
                        std::string& error) {
  lua_State* L = lua.L();
  lua_pushlightuserdata(L, &world);
  lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  gh::lua::Binder b(lua);
  Game::RegisterEventsLua(b);
  Game::RegisterInjectableScriptLua(b);
  Game::RegisterFishingLua(b);
  Game::InjectableScriptLuaPeer::InitWithLuaState(&lua);
  return lua.DoString(peers, "peers", error);
}

}  // namespace bench_tank
