#pragma once
// The manager of named socket clients: it owns the clients and the network
// thread they share, and once per frame (Update, on the frame thread) first
// disconnects clients whose connection dropped or whose network is gone, then
// delivers every client's queued entries and raises the manager's callbacks,
// client by client in creation order, each client's entries in arrival order.
//
// A frame delivers only what a client had queued when its turn came, and at
// most SocketSettings::maxMessagesPerFrame entries of it: entries that arrive
// while handlers run, or past the bound, wait for later frames. A flood then
// costs a bounded time per frame, and frames keep coming.
//
// Lifecycle: new -> Init (network thread started, every client initialised,
// OnInit) -> Purge (OnPurge, every client purged, network thread joined).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket/socket_client.h"
#include "net/socket/socket_settings.h"

namespace Game {

class NetworkService;

// Anything a SockectContainer can drive.
class ISockectManager {
 public:
  virtual ~ISockectManager() = default;
  virtual void Init() = 0;
  virtual void Purge() = 0;
  virtual void Update() = 0;
};

template <class HS, class HR, class MS, class MR>
class SocketManagerBase : public ISockectManager {
 public:
  using Client = SocketClient<HS, HR, MS, MR>;

  explicit SocketManagerBase(SocketSettings settings = {});
  // Derived managers purge in their own destructor; this one only releases
  // the clients and joins the network thread.
  ~SocketManagerBase() override;
  SocketManagerBase(const SocketManagerBase&) = delete;
  SocketManagerBase& operator=(const SocketManagerBase&) = delete;

  // The client of that name, created (and initialised while the manager is) when missing.
  Client& GetSocket(const std::string& name);
  // The client of that name, or null; creates nothing.
  Client* FindSocket(std::string_view name) const;
  size_t SocketCount() const { return _sockets.size(); }
  // Clients in creation order.
  Client& SocketAt(size_t index) const { return *_sockets.at(index); }

  void Init() override;
  void Purge() override;
  void Update() override {
    CheckNetWorkValid();
    CheckMessages();
  }

  bool IsInited() const { return isInited_; }
  bool IsPurged() const { return isPurged_; }
  NetworkService& Network() { return *network_; }

  // Every Message entry of every client.
  std::function<void(HR head, const MR& message)> OnSocketMessageReceived;
  // Every Connected / Disconnected entry, with the client's name.
  std::function<void(const std::string& name)> OnSocketClientConnect;
  std::function<void(const std::string& name)> OnSocketClientDisconnect;

 protected:
  virtual std::unique_ptr<Client> CreateSocket(const std::string& name) = 0;
  virtual void OnInit() {}
  virtual void OnPurge() {}
  // Whether the network is reachable; read once per check.
  virtual bool NetworkValid() const { return true; }

  void CheckNetWorkValid();
  void CheckMessages();
  const gh::Logger& Logger() const { return logger_; }

 private:
  void Raise(const std::string& name, typename Client::MessageInfo& info);

  gh::Logger logger_{"Socket"};
  std::deque<typename Client::MessageInfo> batch_;  // one client's entries of this frame
  std::uint64_t purges_ = 0;                        // a handler may purge the manager
  std::unique_ptr<NetworkService> network_;
  std::vector<std::unique_ptr<Client>> _sockets;  // creation order; never removed
  bool isInited_ = false;
  bool isPurged_ = false;
};

extern template class SocketManagerBase<std::int16_t, std::int16_t, Bytes, Bytes>;

}  // namespace Game
