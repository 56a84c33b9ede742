// Lua binding of FruitMachineHelper (module "Game").
//
//   local helper = Game.FruitMachineHelper.New(3)       -- three result blocks
//   reel.itemRenderer = Game.FruitMachineHelper.SlotsListItemRunning   -- spinning
//   helper.RandomArea[0] = 7                             -- live, indexes from 0 like the items
//   helper.RandomArea = {7, 0, 2}                        -- or all at once (from a Lua sequence)
//   print(#helper.RandomArea, helper.RandomArea.Length)
//   reel.itemRenderer = helper.ListItemRenderer          -- the result; 0 stays random
//
// RandomArea is the helper's own array, not a copy: reading it gives a view
// that writes through. Indexes run from 0 to count − 1; an index outside,
// or a value that is not an integer, is an error.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/lua/bind.h"
#include "ui/fruit_machine_helper.h"

namespace Game {

namespace {

// Names the metatable in the Lua registry. PushView creates it under this key, and CheckView,
// AreaGc and ToView recognise a view by it.
constexpr const char* kAreaMeta = "gamehost.FruitMachineHelper.RandomArea";

// What a view's userdata holds: a share in the vector, so a script may keep the view after the
// helper itself is gone.
struct AreaView {
  std::shared_ptr<std::vector<std::int32_t>> blocks;
};

AreaView& CheckView(lua_State* L) {
  return *static_cast<AreaView*>(luaL_checkudata(L, 1, kAreaMeta));
}

std::int32_t CheckBlock(lua_State* L, int index) {
  // The type is compared directly because Lua's own number conversion would also accept a numeric
  // string such as "7".
  if (lua_type(L, index) != LUA_TNUMBER) luaL_error(L, "a RandomArea block is an integer");
  double v = lua_tonumber(L, index);
  // The negated comparison also refuses NaN, which equals nothing. Infinity passes it and is
  // caught by the bounds. 2.5 truncates to 2 and is refused. The checks must come before the cast,
  // since converting a double outside the target range is undefined.
  if (!(std::trunc(v) == v) || v < -2147483648.0 || v > 2147483647.0)
    luaL_error(L, "a RandomArea block is an integer");
  return static_cast<std::int32_t>(v);
}

size_t CheckIndex(lua_State* L, const AreaView& view, int index) {
  double k = lua_tonumber(L, index);
  // Compared as doubles, before the cast to size_t. With three blocks 2 passes and 3 raises; with
  // no blocks every index raises.
  if (!(std::trunc(k) == k) || k < 0 || k >= static_cast<double>(view.blocks->size()))
    luaL_error(L, "RandomArea index %f out of range 0..%d", k,
               static_cast<int>(view.blocks->size()) - 1);
  return static_cast<size_t>(k);
}

int AreaIndex(lua_State* L) {
  AreaView& view = CheckView(L);
  // Number keys address blocks; of the other keys just "Length" has a value and the rest read as
  // nil. lua_tostring gives null for a key such as a table or boolean, hence the test before
  // strcmp.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_pushinteger(L, (*view.blocks)[CheckIndex(L, view, 2)]);
    return 1;
  }
  const char* key = lua_tostring(L, 2);
  if (key && std::strcmp(key, "Length") == 0) {
    lua_pushinteger(L, static_cast<lua_Integer>(view.blocks->size()));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int AreaNewIndex(lua_State* L) {
  AreaView& view = CheckView(L);
  if (lua_type(L, 2) != LUA_TNUMBER) return luaL_error(L, "RandomArea takes integer indexes");
  // Index and value are both checked before the store, and a failed check raises, so a bad
  // assignment leaves the array unchanged.
  size_t i = CheckIndex(L, view, 2);
  (*view.blocks)[i] = CheckBlock(L, 3);
  return 0;
}

int AreaLength(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(CheckView(L).blocks->size()));
  return 1;
}

int AreaToString(lua_State* L) {
  AreaView& view = CheckView(L);
  std::string text = "RandomArea{";
  for (size_t i = 0; i < view.blocks->size(); ++i)
    text += (i ? ", " : "") + std::to_string((*view.blocks)[i]);
  text += "}";
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int AreaGc(lua_State* L) {
  // Lua frees the userdata's memory but knows nothing of C++ destructors, so the share in the
  // vector has to be released here.
  static_cast<AreaView*>(luaL_checkudata(L, 1, kAreaMeta))->~AreaView();
  return 0;
}

void PushView(lua_State* L, std::shared_ptr<std::vector<std::int32_t>> blocks) {
  void* memory = lua_newuserdata(L, sizeof(AreaView));
  // Built in place before the metatable is attached, so the finaliser cannot meet an unbuilt view.
  new (memory) AreaView{std::move(blocks)};
  // True just the first time in a Lua state; later calls push the existing table, so the methods
  // are filled in once.
  if (luaL_newmetatable(L, kAreaMeta)) {
    const luaL_Reg methods[] = {{"__index", AreaIndex}, {"__newindex", AreaNewIndex},
                                {"__len", AreaLength},  {"__tostring", AreaToString},
                                {"__gc", AreaGc},       {nullptr, nullptr}};
    luaL_register(L, nullptr, methods);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");  // scripts cannot reach the finaliser
  }
  lua_setmetatable(L, -2);
}

// Unlike CheckView this returns null on a mismatch instead of raising, so that ReadBlocks can go
// on to try a plain table. lua_getmetatable pushes nothing when it fails, so the early return
// leaves the stack as it was; after that both metatables are popped.
AreaView* ToView(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  luaL_getmetatable(L, kAreaMeta);
  bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same ? static_cast<AreaView*>(lua_touserdata(L, index)) : nullptr;
}

// A Lua sequence (from 1) or another area view, as blocks.
std::vector<std::int32_t> ReadBlocks(lua_State* L, int index) {
  std::vector<std::int32_t> blocks;
  // Returns a copy of the other view's blocks, so the caller's vector is independent of the view
  // it came from.
  if (AreaView* view = ToView(L, index)) return *view->blocks;
  if (!lua_istable(L, index)) luaL_error(L, "RandomArea takes a table of block numbers");
  // lua_objlen is the raw length, without metamethods. Lua's {7, 0, 2}, at 1 to 3, becomes blocks
  // 0 to 2; a hole reads as nil, which CheckBlock refuses.
  const int n = static_cast<int>(lua_objlen(L, index));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    blocks.push_back(CheckBlock(L, -1));
    lua_pop(L, 1);
  }
  return blocks;
}

}  // namespace

void RegisterFruitMachineHelperLua(gh::lua::Binder& b) {
  b.Module("Game")
      .Class<FruitMachineHelper>("FruitMachineHelper")
      .Constructor<int>()
      .StaticProperty(
          "SlotsListItemRunning", [] { return FruitMachineHelper::SlotsListItemRunning; },
          [](gh::ui::ListItemRenderer renderer) {
            // The renderer is static, so setting it replaces the one shared by the whole class,
            // not by one helper.
            FruitMachineHelper::SlotsListItemRunning = std::move(renderer);
          })
      .Property(
          "RandomArea",
          [](lua_State* L) -> int {
            FruitMachineHelper& self = gh::lua::Check<FruitMachineHelper&>(L, 1);
            PushView(L, self.RandomArea());
            return 1;
          },
          [](lua_State* L) -> int {
            FruitMachineHelper& self = gh::lua::Check<FruitMachineHelper&>(L, 1);
            // The whole value is read and checked before the helper is touched, so one bad element
            // leaves the old area in place.
            std::vector<std::int32_t> blocks = ReadBlocks(L, 2);
            self.SetRandomArea(blocks);
            return 0;
          })
      .Property("ListItemRenderer",
                [](FruitMachineHelper& self) { return self.ListItemRenderer(); });
}

}  // namespace Game
