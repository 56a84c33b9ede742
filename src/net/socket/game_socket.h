#pragma once
// GameSocket: the one socket manager of the host. Clients are named (the
// default one is "Game"), carry frames with 16-bit message ids and byte
// bodies, and connect with the manager's transport class (WebSocket unless
// host code sets another). Scripts drive it through the Lua binding; the
// start-up calls StartSocket once.
//
// StartSocket creates the scene object "SocketContainer" whose behaviour owns
// the manager and gives it its frame; Instance() answers it until that
// object is destroyed (which purges every client and joins the network
// thread). Everything here runs on the frame thread.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/socket/byte_codec.h"
#include "net/socket/socket_manager.h"
#include "net/socket/socket_protocol.h"
#include "net/socket/socket_settings.h"
#include "platform/engine/object.h"
#include "platform/events/event_dispatcher.h"
#include "platform/lua/callback.h"

namespace gh {
class World;
}

namespace Game {

class GameSocketClient : public SocketClient<std::int16_t, std::int16_t, Bytes, Bytes> {
 public:
  GameSocketClient(std::string name, NetworkService& network);
};

class GameSocket final : public SocketManagerBase<std::int16_t, std::int16_t, Bytes, Bytes> {
 public:
  static constexpr const char* DefaultSocketName = "Game";

  // `world` (may be null) supplies the network reachability.
  explicit GameSocket(gh::World* world = nullptr, SocketSettings settings = {});
  ~GameSocket() override;

  // The manager made by StartSocket, or null before it (and after its object is gone).
  static GameSocket* Instance();
  // Creates "SocketContainer" in `world` with the manager and initialises it.
  // A second call while the first manager lives returns that one. Without
  // settings they come from the configuration of the world's plug-in
  // framework, when there is one.
  static GameSocket& StartSocket(gh::World& world);
  static GameSocket& StartSocket(gh::World& world, SocketSettings settings);

  // The transport class of that name: "WebSocket" or "TcpSocket" (throws
  // std::invalid_argument listing them otherwise).
  static SocketType SocketTypeNamed(std::string_view name);

  GameSocketClient& Socket();

  // The transport class of every Connect.
  const SocketType& GetSocketType() const { return socketType_; }
  void SetSocketType(SocketType type) { socketType_ = type; }

  // Script operations. The default-client forms act on "Game".
  void Connect(const std::string& host, int port);
  void Connect(const std::string& name, const std::string& host, int port);
  void Reconnect();
  void Reconnect(const std::string& name);
  // True when the frame was queued for sending; false when it was refused
  // (no such client, no network, not connected, a body over MaxBodyLength,
  // or the client's send queue is full), with nothing sent.
  bool SendMessage(std::int16_t msgId, Bytes message);
  bool SendMessage(const std::string& name, std::int16_t head, Bytes message);
  void Disconnect();
  void Disconnect(const std::string& name);
  void DisconnectAll();

  // Script-visible events: the client's name; the message id and body. The
  // body is passed by reference, so however many handlers there are, none
  // copies it (a Lua handler gets it as a string).
  gh::Event<void(std::string)> OnSocketConnect;
  gh::Event<void(std::string)> OnSocketDisconnect;
  gh::Event<void(std::int16_t, const gh::Bytes&)> OnMessageReceived;

  // False once this manager is gone (for handles that may outlive it).
  const std::shared_ptr<gh::Lifetime>& LifetimeToken() const { return life_; }

  // Network reachability: anything but not reachable.
  bool IsValid() const;

  // Host listeners per message id, dispatched on Dispatcher with the body
  // decoded by MessageDecoder (the body bytes themselves when none is set).
  static std::string GetEventName(std::int16_t msgId);
  void AddListener(std::int16_t msgId, gh::ListenerKey key, gh::EventDispatcher::Callback callback);
  bool RemoveListener(std::int16_t msgId, gh::ListenerKey key);
  void RemoveListeners(std::int16_t msgId);
  void RemoveListeners();
  gh::EventDispatcher Dispatcher;
  std::shared_ptr<const IDecoder<std::any>> MessageDecoder;

 protected:
  std::unique_ptr<Client> CreateSocket(const std::string& name) override;
  void OnInit() override;
  void OnPurge() override;
  bool NetworkValid() const override { return IsValid(); }

 private:
  void OnMessage(std::int16_t head, const Bytes& message);

  gh::World* world_;
  SocketType socketType_;
  std::shared_ptr<gh::Lifetime> life_ = std::make_shared<gh::Lifetime>();
  bool onMessageSubscribed_ = false;
};

}  // namespace Game
