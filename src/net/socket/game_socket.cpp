/*
 * Manages the named socket clients for host code and the script binding. StartSocket builds the
 * manager, hands it to a scene component and publishes it through Instance. Connects and sends go
 * out through the clients; what they report comes back through the callbacks set in the
 * constructor, which pass it on to the script events and, while subscribed, to the listeners on
 * Dispatcher.
 */
#include "net/socket/game_socket.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "net/socket/console.h"
#include "net/socket/network_service.h"
#include "net/socket/sockect_container.h"
#include "net/socket/tcp_socket.h"
#include "net/socket/web_socket.h"
#include "platform/device/network_reachability.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"

namespace Game {
namespace {

// Not an owner: the scene component holds the manager, and the destructor clears this pointer.
GameSocket* instance = nullptr;

}  // namespace

GameSocketClient::GameSocketClient(std::string name, NetworkService& network)
    : SocketClient(std::move(name), network) {
  // The codecs are function-local statics shared by all clients, so these pointers must not be
  // deleted.
  MessageDecoder = &ByteDecoder::Default();
  MessageEncoder = &ByteEncoder::Default();
  SocketHeadReader = &SocketShortHeadReader::Instance();
  SocketHeadWriter = &SocketShortHeadWriter::Instance();
}

GameSocket::GameSocket(gh::World* world, SocketSettings settings)
    : SocketManagerBase(settings), world_(world), socketType_(SocketTypeNamed(settings.transport)) {
  GetSocket(DefaultSocketName);
  OnSocketMessageReceived = [this](std::int16_t head, const Bytes& message) {
    // Host listeners run before the script handlers. The flag gates only the listeners; the event
    // is raised either way.
    if (onMessageSubscribed_) OnMessage(head, message);
    OnMessageReceived.Invoke(head, message);
  };
  OnSocketClientConnect = [this](const std::string& name) { OnSocketConnect.Invoke(name); };
  OnSocketClientDisconnect = [this](const std::string& name) { OnSocketDisconnect.Invoke(name); };
}

GameSocket::~GameSocket() {
  // Cleared before Purge, so that holders of the token already see the manager as gone while it
  // shuts down. Purge has to run in this destructor: in the base one, virtual calls would no
  // longer reach OnPurge here, and the members the callbacks use would be destroyed.
  life_->alive = false;
  Purge();
  // A manager constructed directly, without StartSocket, leaves the pointer to the running one
  // alone.
  if (instance == this) instance = nullptr;
}

GameSocket* GameSocket::Instance() {
  return instance;
}

SocketType GameSocket::SocketTypeNamed(std::string_view name) {
  // The match is exact, case included. The constructor also comes through here, so an unknown
  // transport in the settings makes construction fail.
  if (name == "WebSocket") return WebSocket::Type();
  if (name == "TcpSocket") return TcpSocket::Type();
  throw std::invalid_argument("unknown socket type '" + std::string(name) +
                              "' (valid: WebSocket, TcpSocket)");
}

GameSocket& GameSocket::StartSocket(gh::World& world) {
  auto* framework = world.Service<gh::PluginFramework>();
  return StartSocket(
      world, framework ? SocketSettings::FromConfig(framework->config()) : SocketSettings{});
}

GameSocket& GameSocket::StartSocket(gh::World& world, SocketSettings settings) {
  // A repeated call ignores its world and settings.
  if (instance) {
    gh::Logger("Socket").Warning("StartSocket called again; the running socket manager is kept");
    return *instance;
  }
  auto manager = std::make_unique<GameSocket>(&world, std::move(settings));
  // Taken before the move, which leaves manager null. The instance pointer is set last, so an
  // exception on the way leaves Instance() null.
  GameSocket& ref = *manager;
  gh::GameObject& object = world.CreateGameObject("SocketContainer");
  object.AddComponent<SockectContainer>().SetSocketManager(std::move(manager));
  instance = &ref;
  return ref;
}

GameSocketClient& GameSocket::Socket() {
  // The cast holds because CreateSocket makes nothing but GameSocketClient objects.
  return static_cast<GameSocketClient&>(GetSocket(DefaultSocketName));
}

auto GameSocket::CreateSocket(const std::string& name) -> std::unique_ptr<Client> {
  return std::make_unique<GameSocketClient>(name, Network());
}

void GameSocket::OnInit() {
  onMessageSubscribed_ = true;
}
void GameSocket::OnPurge() {
  onMessageSubscribed_ = false;
}

bool GameSocket::IsValid() const {
  // Without a world or a reachability source the network counts as usable, so sends are not
  // refused merely because nothing reports its state.
  if (!world_) return true;
  auto* source = world_->Service<gh::NetworkReachabilitySource>();
  return !source || source->Reachability() != gh::NetworkReachability::NotReachable;
}

void GameSocket::Connect(const std::string& host, int port) {
  GameSocketClient& client = Socket();
  // A client that is connected or connecting is left as it is, even when the new address differs.
  if (client.IsConnected() || client.IsConnecting()) return;
  client.Connect(socketType_, host, port);
}

void GameSocket::Connect(const std::string& name, const std::string& host, int port) {
  // GetSocket yields a client without a null case; the other named operations use FindSocket and
  // must handle a name it does not know.
  Client& client = GetSocket(name);
  if (client.IsConnected() || client.IsConnecting()) return;
  client.Connect(socketType_, host, port);
}

void GameSocket::Reconnect() {
  Socket().Reconnect();
}

void GameSocket::Reconnect(const std::string& name) {
  if (Client* client = FindSocket(name)) client->Reconnect();
}

// Only SocketException becomes false; other exceptions reach the caller. The body is moved into
// the client, so a caller that may retry needs its own copy.
bool GameSocket::SendMessage(std::int16_t msgId, Bytes message) {
  try {
    return Socket().SendMessage(msgId, std::move(message));
  } catch (const SocketException& e) {
    WriteConsoleLine(e.what());
    Logger().Error("SendMessage {0} fail!", msgId);
    return false;
  }
}

bool GameSocket::SendMessage(const std::string& name, std::int16_t head, Bytes message) {
  Client* client = FindSocket(name);
  if (!client) {
    Logger().Error("Cannot find socket with name " + name);
    return false;
  }
  if (!IsValid()) {
    Logger().Error("Network is not valid now!");
    return false;
  }
  try {
    return client->SendMessage(head, std::move(message));
  } catch (const SocketException& e) {
    WriteConsoleLine(e.what());
    Logger().Error("SendMessage {0} to {1} fail!", head, name);
    return false;
  }
}

void GameSocket::Disconnect() {
  Socket().Disconnect();
}

void GameSocket::Disconnect(const std::string& name) {
  if (Client* client = FindSocket(name)) client->Disconnect();
}

void GameSocket::DisconnectAll() {
  // The count is read again on each turn, which keeps the index in range if a disconnect changes
  // the set of clients.
  for (size_t i = 0; i < SocketCount(); ++i) SocketAt(i).Disconnect();
}

// Must spell names exactly as EventName does: listeners are stored under this one and looked up
// under the other.
std::string GameSocket::GetEventName(std::int16_t msgId) {
  return "socket_event_" + std::to_string(msgId);
}

namespace {

// GetEventName into a buffer of the caller's: every message looks its
// listeners up, and most ids have none, so no string is made for them.
std::string_view EventName(std::int16_t msgId, std::array<char, 24>& buffer) {
  constexpr std::string_view prefix = "socket_event_";
  std::copy(prefix.begin(), prefix.end(), buffer.begin());
  // The prefix takes 13 characters and the longest id, -32768, takes 6; these 19 fit in 24, so ec
  // needs no check.
  auto [end, ec] =
      std::to_chars(buffer.data() + prefix.size(), buffer.data() + buffer.size(), msgId);
  return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

}  // namespace

void GameSocket::AddListener(std::int16_t msgId, gh::ListenerKey key,
                             gh::EventDispatcher::Callback callback) {
  Dispatcher.AddListener(GetEventName(msgId), key, std::move(callback));
}

bool GameSocket::RemoveListener(std::int16_t msgId, gh::ListenerKey key) {
  return Dispatcher.RemoveListener(GetEventName(msgId), key);
}

void GameSocket::RemoveListeners(std::int16_t msgId) {
  Dispatcher.RemoveAllListeners(GetEventName(msgId));
}

void GameSocket::RemoveListeners() {
  Dispatcher.Clear();
}

void GameSocket::OnMessage(std::int16_t head, const Bytes& message) {
  std::array<char, 24> buffer;
  const std::string_view name = EventName(head, buffer);
  // Leaving here spares the decoding, or the copy of the body, for ids nobody listens to.
  if (Dispatcher.ListenerCount(name) == 0) return;
  std::any payload;
  // This is the manager's own decoder, apart from the clients' pass-through one. Without it the
  // payload holds a Bytes copy, which listeners must any_cast to Bytes.
  if (MessageDecoder)
    payload = MessageDecoder->Decode(message);
  else
    payload = message;
  Dispatcher.Dispatch(name, payload);
}

}  // namespace Game
