// Game.GameSocket from real Lua against real servers on loopback.
#include <gtest/gtest.h>

#include "net/socket/game_socket.h"
#include "platform/lua/lua_fixture.h"
#include "socket_test_util.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"

namespace Game {
// Declared here so that SetUp can register the bindings on a binder over the fixture's own Lua
// state.
void RegisterGameSocketLua(gh::lua::Binder& b);
}

namespace Game::test {
namespace {

// Joins a Lua state to a world that the tests tick by hand. Scripts log what their handlers
// receive through note(), and the C++ side reads that log back as a count or as one comma-joined
// string.
class LuaGameSocketTest : public gh::lua::testing::LuaTest {
 protected:
  // The script's StartSocket() passes no world, so this one is put in the registry first, under
  // "gamehost.world".
  void SetUp() override {
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder b(state_);
    RegisterGameSocketLua(b);
    Run(R"(
      GameSocket = Game.GameSocket
      seen = {}
      function note(text) seen[#seen + 1] = text end
    )");
  }
  // The container goes while the world and the Lua state that owns the handlers still exist. A
  // test that ended before StartSocket() has no container to destroy.
  void TearDown() override {
    if (auto* container = world.Find("SocketContainer")) world.DestroyImmediate(*container);
  }
  int Seen() { return Eval<int>("#seen"); }
  std::string SeenText() { return Eval<std::string>("table.concat(seen, ',')"); }
  // Ticks at least one frame before looking, and accepts more notes than asked for, so exact
  // contents are checked afterwards through SeenText().
  bool TickUntilSeen(int count) {
    return TickUntil(world, [&] { return Seen() >= count; });
  }

  gh::World world;
};

TEST_F(LuaGameSocketTest, AScriptConnectsSendsReceivesAndDisconnects) {
  gh::test::WsTestServer ws(gh::test::WsTestServer::Options::Echo());
  gh::test::TcpTestServer tcp(gh::test::TcpTestServer::Options::Echo());
  Run("GameSocket.StartSocket()");
  ASSERT_NE(GameSocket::Instance(), nullptr);
  // Two events are set by plain assignment and one by adding to the current event, so both forms
  // are exercised with live traffic.
  Run(R"(
    GameSocket.OnSocketConnect = function(name) note("connect " .. name) end
    GameSocket.OnSocketDisconnect = GameSocket.OnSocketDisconnect + function(name) note("disconnect " .. name) end
    GameSocket.OnMessageReceived = function(id, body)
      local bytes = {}
      for i = 1, #body do bytes[#bytes + 1] = string.byte(body, i) end
      note("message " .. id .. " [" .. table.concat(bytes, " ") .. "]")
    end
  )");
  EXPECT_FALSE(Eval<bool>("GameSocket.SendMessage(1, 'not connected yet')"));
  Run("GameSocket.Connect('" + ws.Url("/game") + "', 0)");
  ASSERT_TRUE(TickUntilSeen(1));
  // The frame's 16-bit length counts the body plus 2 bytes of head: 65534 + 2 = 65536, one more
  // than the field can hold, so the send is refused.
  EXPECT_FALSE(Eval<bool>("GameSocket.SendMessage(1, string.rep('x', 65534))"));
  EXPECT_FALSE(Eval<bool>("GameSocket.SendMessage('Nobody', 1, '')"));
  // A negative id and a body with a zero byte must survive both directions. On the wire this is 00
  // 05 FF F9 00 01 FF: length 3 + 2, then -7 as two's complement.
  EXPECT_TRUE(Eval<bool>("GameSocket.SendMessage(-7, string.char(0, 1, 255))"));
  ASSERT_TRUE(TickUntilSeen(2));
  // The type changes while "Game" is connected over WebSocket. That connection stays up, and the
  // next client, "Lobby", uses TCP.
  Run("GameSocket.SocketType = 'TcpSocket'");
  EXPECT_EQ(Eval<std::string>("GameSocket.SocketType"), "TcpSocket");
  Run("GameSocket.Connect('Lobby', '127.0.0.1', " + std::to_string(tcp.Port()) + ")");
  ASSERT_TRUE(TickUntilSeen(3));
  Run("GameSocket.SendMessage('Lobby', 300, '')");
  ASSERT_TRUE(TickUntilSeen(4));
  Run("GameSocket.Disconnect('Lobby')");
  ASSERT_TRUE(TickUntilSeen(5));
  Run("GameSocket.DisconnectAll()");
  ASSERT_TRUE(TickUntilSeen(6));
  // The order is fixed because each step waits for its note before the next one starts.
  EXPECT_EQ(SeenText(),
            "connect Game,message -7 [0 1 255],connect Lobby,message 300 [],disconnect Lobby,"
            "disconnect Game");
  // The servers' raw bytes are compared too, since an echo alone would hide an encoding mistake
  // that decoding undoes.
  EXPECT_EQ(ws.Messages(0).at(0), Frame(-7, B({0, 1, 255})));
  EXPECT_EQ(tcp.Received(0), Frame(300, {}));
}

TEST_F(LuaGameSocketTest, EventFormsAddRemoveReplaceAndClear) {
  Run("GameSocket.StartSocket()");
  // No connection is needed, because only the handler counts matter. Each operator's result is
  // assigned back to the event, and nil leaves an event with no handlers, not a missing one.
  Run(R"(
    local function a(name) note("a") end
    local function b(name) note("b") end
    GameSocket.OnSocketConnect = GameSocket.OnSocketConnect + a
    GameSocket.OnSocketConnect = GameSocket.OnSocketConnect + b
    count2 = GameSocket.OnSocketConnect:Count()
    GameSocket.OnSocketConnect = GameSocket.OnSocketConnect - a
    count1 = GameSocket.OnSocketConnect:Count()
    GameSocket.OnSocketConnect = nil
    count0 = GameSocket.OnSocketConnect:Count()
  )");
  EXPECT_EQ(Eval<int>("count2"), 2);
  EXPECT_EQ(Eval<int>("count1"), 1);
  EXPECT_EQ(Eval<int>("count0"), 0);
  EXPECT_TRUE(GameSocket::Instance()->OnSocketConnect.Empty());
}

TEST_F(LuaGameSocketTest, AHandlerMadeByItsKindsFactoryWorksLikeAFunction) {
  gh::test::WsTestServer ws(gh::test::WsTestServer::Options::Echo());
  Run("GameSocket.StartSocket()");
  // The factory takes an owner that reaches the function as self, ahead of the event's own
  // arguments. The connect handler sends from inside its callback and notes nothing, so the first
  // note is the echoed message.
  Run(R"(
    local owner = {tag = "owner"}
    GameSocket.OnMessageReceived = System.Action_short_bytes(function(self, id, body)
      note(self.tag .. " " .. id .. " " .. body)
    end, owner)
    GameSocket.OnSocketConnect = function() GameSocket.SendMessage(3, "abc") end
  )");
  Run("GameSocket.Connect('" + ws.Url() + "', 0)");
  ASSERT_TRUE(TickUntilSeen(1));
  EXPECT_EQ(SeenText(), "owner 3 abc");
}

TEST_F(LuaGameSocketTest, ErrorsReachTheScript) {
  // This check has to come before StartSocket(), as the error depends on no manager running.
  EXPECT_THAT(ErrorOf("GameSocket.Connect('ws://127.0.0.1:1/', 0)"),
              gh::lua::testing::HasSubstr("GameSocket is not started"));
  Run("GameSocket.StartSocket()");
  EXPECT_THAT(
      ErrorOf("GameSocket.SendMessage('x')"),
      gh::lua::testing::HasSubstr("invalid arguments to method: Game.GameSocket.SendMessage"));
  EXPECT_THAT(ErrorOf("GameSocket.Connect()"),
              gh::lua::testing::HasSubstr("invalid arguments to method: Game.GameSocket.Connect"));
  EXPECT_THAT(
      ErrorOf("GameSocket.SocketType = 'Udp'"),
      gh::lua::testing::HasSubstr("unknown socket type 'Udp' (valid: WebSocket, TcpSocket)"));
  // Starting again keeps the running manager.
  GameSocket* first = GameSocket::Instance();
  Run("GameSocket.StartSocket()");
  EXPECT_EQ(GameSocket::Instance(), first);
}

}  // namespace
}  // namespace Game::test
