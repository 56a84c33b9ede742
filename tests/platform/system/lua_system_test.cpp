// The standard library's classes as scripts use them: decoding and encoding
// message bodies, and the errors scripts see.
#include <gtest/gtest.h>

#include "platform/lua/lua_fixture.h"
#include "platform/system/lua_system.h"

namespace gh {
namespace {

using lua::testing::HasSubstr;

class LuaSystemTest : public lua::testing::LuaTest {
 protected:
  LuaSystemTest() {
    // The base class has already made the Lua state, so the classes are registered before a test
    // runs its first script.
    lua::Binder b(state_);
    RegisterSystemLua(b);
  }
};

TEST_F(LuaSystemTest, ScriptsDecodeAndEncodeBodies) {
  // Lua's escapes are decimal: "\255\255\255\254" is 0xFFFFFFFE, or -2, and "\63\128\0\0" is
  // 0x3F800000, the float 1. The 7 in the length sum is "héllo": one prefix byte and six of UTF-8,
  // as é takes two. 2^53 is used because a double still holds it exactly. Reader and writer share
  // one position, so it goes back to 0 before reading. The last two bytes are both 255, from the
  // signed -1 and the 255.
  Run(R"lua(
    local IO = System.IO
    -- A body as a server sends it: kind 0x0102, a signed count, a name with a
    -- 16-bit length, a float, all big-endian.
    local body = "\1\2" .. "\255\255\255\254" .. "\0\5lobby" .. "\63\128\0\0"
    local r = IO.BinaryReader.New(body, IO.ByteOrder.BigEndian)
    assert(r:ReadUInt16() == 0x0102)
    assert(r:ReadInt32() == -2)
    assert(r:ReadString16() == "lobby")
    assert(r:ReadSingle() == 1)
    assert(r.BaseStream.Remaining == 0)

    local w = IO.BinaryWriter.New(IO.ByteOrder.BigEndian)
    w:WriteUInt16(0x0102); w:WriteInt32(-2); w:WriteString16("lobby"); w:WriteSingle(1)
    assert(w.BaseStream:ToArray() == body)

    -- Little-endian by default; reader and writer can share one stream.
    local s = IO.MemoryStream.New()
    local lw, lr = IO.BinaryWriter.New(s), IO.BinaryReader.New(s)
    lw:WriteInt64(-2^53); lw:WriteUInt64(2^53); lw:WriteDouble(0.1); lw:WriteBoolean(true)
    lw:WriteString("héllo"); lw:WriteBytes("\0\1"); lw:WriteSByte(-1); lw:WriteByte(255)
    assert(s.Length == 8 + 8 + 8 + 1 + 7 + 2 + 1 + 1, s.Length)
    s.Position = 0
    assert(lr:ReadInt64() == -2^53 and lr:ReadUInt64() == 2^53 and lr:ReadDouble() == 0.1)
    assert(lr:ReadBoolean() == true and lr:ReadString() == "héllo")
    assert(lr:ReadBytes(2) == "\0\1" and lr:ReadSByte() == -1 and lr:ReadByte() == 255)
    lr.ByteOrder = IO.ByteOrder.BigEndian
    assert(lr.ByteOrder == IO.ByteOrder.BigEndian)

    assert(s:Seek(-2, IO.SeekOrigin.End) == s.Length - 2)
    assert(s:ReadByte() == 255 and s:ReadByte() == 255 and s:ReadByte() == -1)

    local pair = System.Collections.Generic.KeyValuePair_string_string.New("lang", "zh")
    assert(pair.Key == "lang" and pair.Value == "zh")
  )lua");
}

TEST_F(LuaSystemTest, ErrorsScriptsSee) {
  // r is a global on purpose: the checks below run as separate scripts and need to find it.
  Run(R"lua(
    r = System.IO.BinaryReader.New("\1\2\3")
  )lua");
  EXPECT_THAT(ErrorOf("r:ReadInt32()"), HasSubstr("Unable to read beyond the end of the stream."));
  EXPECT_EQ(Eval<int>("r:ReadByte()"), 1);  // the failed read took nothing
  struct Case {
    const char* code;
    const char* error;
  };
  // Calling with no argument fails while the arguments are matched, whereas an explicit nil gets
  // as far as the reader's own check, hence two messages. Values that don't fit the type, 256 for
  // a byte or 1.5 for an integer, are refused in matching and not cut down.
  for (const Case& c : {
           Case{"System.IO.BinaryReader.New()",
                "invalid arguments to ctor method: System.IO.BinaryReader.New"},
           Case{"System.IO.BinaryReader.New(nil)", "BinaryReader needs a stream"},
           Case{"System.IO.BinaryWriter.New():WriteByte(256)",
                "invalid arguments to method: System.IO.BinaryWriter.WriteByte"},
           Case{"System.IO.BinaryWriter.New():WriteInt16(1.5)",
                "invalid arguments to method: System.IO.BinaryWriter.WriteInt16"},
           Case{"System.IO.MemoryStream.New().Position = -1",
                "stream position must not be negative"},
           Case{"System.IO.BinaryWriter.New():WriteString16(string.rep('x', 65536))",
                "too long for a 16-bit length"},
       }) {
    SCOPED_TRACE(c.code);
    // Only part of the message is compared, so text around it, such as a script position, does not
    // matter.
    EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace gh
