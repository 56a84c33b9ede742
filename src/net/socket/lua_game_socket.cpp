// Lua binding of the game sockets: the static class Game.GameSocket.
//
//   local GameSocket = Game.GameSocket
//   GameSocket.StartSocket()                        -- once; the start-up usually has
//   GameSocket.OnSocketConnect = GameSocket.OnSocketConnect + function(name) end
//   GameSocket.OnMessageReceived = function(id, body) end  -- body: a byte string
//   GameSocket.OnSocketDisconnect = nil              -- removes every handler
//   GameSocket.Connect("ws://127.0.0.1:9000/", 0)    -- the default client "Game"
//   local queued = GameSocket.SendMessage(5, string.char(1, 2, 3))  -- false: refused
//   GameSocket.SocketType = "TcpSocket"              -- transport of later Connects
//   GameSocket.Connect("Lobby", "127.0.0.1", 9001)   -- a named client
//   GameSocket.SendMessage("Lobby", 7, "hello")
//   GameSocket.Reconnect("Lobby") ; GameSocket.Disconnect("Lobby") ; GameSocket.DisconnectAll()
//
// Two-form operations are chosen by the number of arguments. Every call but
// StartSocket needs a started manager.
#include <memory>
#include <stdexcept>
#include <string>

#include "net/socket/game_socket.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"

namespace Game {
namespace {

gh::World& WorldOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<gh::World*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!world) throw std::runtime_error("this Lua state has no world");
  return *world;
}

GameSocket& Sockets() {
  GameSocket* sockets = GameSocket::Instance();
  if (!sockets)
    throw std::runtime_error("GameSocket is not started: call Game.GameSocket.StartSocket() first");
  return *sockets;
}

// A script-visible event of the running manager: E = E + f, E = E - f, E = f, E = nil.
template <class Sig>
void BindEvent(gh::lua::StaticClassBuilder& c, const char* name,
               gh::Event<Sig> GameSocket::*member) {
  std::string full = c.info().fullName + "." + name;
  c.StaticProperty(
      name,
      [member, full](lua_State* L) -> int {
        GameSocket& sockets = Sockets();
        gh::lua::PushEventObject(L,
                                 std::make_shared<gh::lua::EventHolder<Sig>>(sockets.*member, full),
                                 sockets.LifetimeToken(), nullptr);
        return 1;
      },
      [member, full](lua_State* L) -> int {
        gh::lua::EventHolder<Sig> holder(Sockets().*member, full);
        gh::lua::AssignEvent(L, holder, 1);
        return 0;
      });
}

}  // namespace

void RegisterGameSocketLua(gh::lua::Binder& b) {
  // The kind of message handlers: System.Action_short_bytes(f [, self]).
  b.Module("System").CallbackKind<void(std::int16_t, const gh::Bytes&)>("Action_short_bytes");
  auto c = b.Module("Game").StaticClass("GameSocket");
  c.Function("StartSocket", [](lua_State* L) { GameSocket::StartSocket(WorldOf(L)); })
      .Function(
          "Connect", [](const std::string& host, int port) { Sockets().Connect(host, port); },
          [](const std::string& name, const std::string& host, int port) {
            Sockets().Connect(name, host, port);
          })
      .Function(
          "Reconnect", [] { Sockets().Reconnect(); },
          [](const std::string& name) { Sockets().Reconnect(name); })
      .Function(
          "SendMessage",
          [](std::int16_t msgId, gh::Bytes message) {
            return Sockets().SendMessage(msgId, std::move(message));
          },
          [](const std::string& name, std::int16_t head, gh::Bytes message) {
            return Sockets().SendMessage(name, head, std::move(message));
          })
      .Function(
          "Disconnect", [] { Sockets().Disconnect(); },
          [](const std::string& name) { Sockets().Disconnect(name); })
      .Function("DisconnectAll", [] { Sockets().DisconnectAll(); })
      .StaticProperty(
          "SocketType", [] { return std::string(Sockets().GetSocketType().name); },
          [](const std::string& name) {
            Sockets().SetSocketType(GameSocket::SocketTypeNamed(name));
          });
  BindEvent(c, "OnSocketConnect", &GameSocket::OnSocketConnect);
  BindEvent(c, "OnSocketDisconnect", &GameSocket::OnSocketDisconnect);
  BindEvent(c, "OnMessageReceived", &GameSocket::OnMessageReceived);
}

}  // namespace Game
