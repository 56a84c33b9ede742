// Typed conversion of values between host and Lua.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::LuaTest;

class StackTest : public LuaTest {
 protected:
  // Pushes `code`'s value and runs Check<T> on it inside a protected call;
  // answers the error text, or "" and the value in `out`.
  template <class T>
  std::string CheckValue(std::string_view code, T& out) {
    GH_LUA_STACK_CHECK(L, 0);
    struct Call {
      T* out;
      // Runs as a C function under lua_pcall, because Check reports a wrong type by raising a Lua
      // error. Slot 1 holds the Call pointer and slot 2 the value.
      static int Run(lua_State* L) {
        auto* self = static_cast<Call*>(lua_touserdata(L, 1));
        *self->out = Check<T>(L, 2);
        return 0;
      }
    } call{&out};
    // The push order matters: the function, then the pointer, then the chunk's result on top,
    // which gives lua_pcall its two arguments. The chunk itself runs before the protected call, so
    // only conversion errors come back as text.
    lua_pushcfunction(L, &Call::Run);
    lua_pushlightuserdata(L, &call);
    std::string chunk = "return " + std::string(code);
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "value");
    lua_call(L, 0, 1);
    if (lua_pcall(L, 2, 0, 0) == 0) return "";
    // Copied before the pop, after which Lua may collect the string.
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
};

// Parameters take whole numbers within range only (binder_test); what the
// host reads back from Lua calls is lenient.
TEST_F(StackTest, IntegerReadsOfLuaResultsTruncateWrapOrAnswerZero) {
  // Fractions are cut toward zero: -7.9 gives -7, where rounding down would give -8.
  EXPECT_EQ(Eval<std::int32_t>("12.5"), 12);
  EXPECT_EQ(Eval<std::int32_t>("-7.9"), -7);
  // 4294967295 is 2^32 - 1, which wraps to -1 in 32 bits; likewise -1 becomes 65535 in 16 unsigned
  // bits.
  EXPECT_EQ(Eval<std::int32_t>("4294967295"), -1);
  EXPECT_EQ(Eval<std::uint16_t>("-1"), 65535);
  EXPECT_EQ(Eval<std::int32_t>("0/0"), 0);
  EXPECT_EQ(Eval<std::int32_t>("2^40"), 0);
  // A numeric string is not converted here, although a number read as a string is.
  EXPECT_EQ(Eval<std::int32_t>("'12'"), 0);
  std::int32_t i32 = 0;
  EXPECT_NE(CheckValue("'x'", i32).find("number expected, got string"), std::string::npos);
  EXPECT_EQ(CheckValue("-2147483648", i32), "");
  EXPECT_EQ(i32, std::numeric_limits<std::int32_t>::min());
}

TEST_F(StackTest, StringsAndByteArraysKeepEmbeddedZeros) {
  std::string text;
  // The doubled backslash leaves the escape to Lua, which turns it into a zero byte.
  EXPECT_EQ(CheckValue("'a\\0b'", text), "");
  // The explicit length is needed, since a string built from the bare literal would end at the
  // zero.
  EXPECT_EQ(text, std::string("a\0b", 3));
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(CheckValue("'\\0\\255\\1'", bytes), "");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 255, 1}));

  Push(L, std::vector<std::uint8_t>{'x', 0, 'y'});
  lua_setglobal(L, "b");
  EXPECT_EQ(Eval<int>("#b"), 3);
  EXPECT_TRUE(Eval<bool>("b == 'x\\0y'"));
}

TEST_F(StackTest, BooleansAcceptNilAsFalseAndRejectOtherTypes) {
  bool b = true;
  EXPECT_EQ(CheckValue("nil", b), "");
  EXPECT_FALSE(b);
  EXPECT_EQ(CheckValue("true", b), "");
  EXPECT_TRUE(b);
  // Lua itself treats 1 as true, but a checked boolean has to be a boolean or nil.
  EXPECT_NE(CheckValue("1", b).find("boolean expected, got number"), std::string::npos);
}

TEST_F(StackTest, VectorsAreTablesOfNamedFieldsOrArrays) {
  Vec3 v;
  EXPECT_EQ(CheckValue("{x = 1, y = 2, z = 3}", v), "");
  EXPECT_EQ(v, Vec3(1, 2, 3));
  EXPECT_EQ(CheckValue("{4, 5, 6}", v), "");
  EXPECT_EQ(v, Vec3(4, 5, 6));
  // `v` still holds 4, 5, 6 here, so the zeros show that absent fields are reset and do not keep
  // their old values.
  EXPECT_EQ(CheckValue("{x = 1}", v), "");
  EXPECT_EQ(v, Vec3(1, 0, 0));
  EXPECT_NE(CheckValue("3", v).find("Vector3 expected"), std::string::npos);

  Push(L, Vec2(1.5f, -2));
  lua_setglobal(L, "v");
  EXPECT_EQ(Eval<double>("v.x + v.y"), -0.5);
  // The constructor takes w first, so this is the identity rotation.
  Push(L, Quat(1, 0, 0, 0));
  lua_setglobal(L, "q");
  EXPECT_EQ(Eval<double>("q.w"), 1);
  Color c;
  EXPECT_EQ(CheckValue("{r = 1, g = 0.5, b = 0}", c), "");
  EXPECT_EQ(c, (Color{1, 0.5f, 0, 1}));  // alpha defaults to opaque
}

TEST_F(StackTest, ContainersAndOptionalsRoundTrip) {
  std::vector<std::string> list;
  EXPECT_EQ(CheckValue("{'a', 'b', 'c'}", list), "");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
  // One bad element fails the whole list.
  EXPECT_NE(CheckValue("{'a', {}}", list).find("string expected"), std::string::npos);

  std::map<std::string, int> map;
  EXPECT_EQ(CheckValue("{one = 1, two = 2}", map), "");
  EXPECT_EQ(map, (std::map<std::string, int>{{"one", 1}, {"two", 2}}));
  // A number key is refused and not turned into the string "1".
  EXPECT_NE(CheckValue("{[1] = 1}", map).find("keys must be strings"), std::string::npos);

  std::optional<int> maybe = 5;
  EXPECT_EQ(CheckValue("nil", maybe), "");
  EXPECT_FALSE(maybe);
  EXPECT_EQ(CheckValue("3", maybe), "");
  EXPECT_EQ(maybe, 3);

  Push(L, std::vector<int>{3, 4});
  lua_setglobal(L, "t");
  // Checks length and order in one number: 2 * 10 + 4 = 24, with the second element at Lua index
  // 2.
  EXPECT_EQ(Eval<int>("#t * 10 + t[2]"), 24);
}

}  // namespace
}  // namespace gh::lua
