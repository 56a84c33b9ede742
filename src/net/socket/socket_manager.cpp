/*
 * Runs a set of named clients over one shared network thread and turns their queued entries into
 * callbacks on the thread that calls Update. Init starts the network before the clients, Purge
 * empties the clients before stopping it, and either does nothing when repeated. Handlers may
 * create clients or purge the manager mid-delivery, so the loops go by index and watch a purge
 * counter.
 */
#include "net/socket/socket_manager.h"

#include <exception>

#include "net/socket/network_service.h"

namespace Game {

template <class HS, class HR, class MS, class MR>
SocketManagerBase<HS, HR, MS, MR>::SocketManagerBase(SocketSettings settings)
    : network_(std::make_unique<NetworkService>(std::move(settings))) {}

template <class HS, class HR, class MS, class MR>
SocketManagerBase<HS, HR, MS, MR>::~SocketManagerBase() {
  // Clients first: their transports post closes the network thread may still run.
  _sockets.clear();
  network_->Stop();
}

template <class HS, class HR, class MS, class MR>
auto SocketManagerBase<HS, HR, MS, MR>::GetSocket(const std::string& name) -> Client& {
  if (Client* existing = FindSocket(name)) return *existing;
  _sockets.push_back(CreateSocket(name));
  Client& client = *_sockets.back();
  // A client made before Init stays closed until Init opens it.
  if (isInited_) client.Init();
  return client;
}

template <class HS, class HR, class MS, class MR>
auto SocketManagerBase<HS, HR, MS, MR>::FindSocket(std::string_view name) const -> Client* {
  for (const auto& client : _sockets)
    if (client->Name() == name) return client.get();
  return nullptr;
}

template <class HS, class HR, class MS, class MR>
void SocketManagerBase<HS, HR, MS, MR>::Init() {
  if (isInited_) return;
  isInited_ = true;
  isPurged_ = false;
  // Started before OnInit, so a derived manager can already connect there.
  network_->Start();
  for (auto& client : _sockets) client->Init();
  OnInit();
}

template <class HS, class HR, class MS, class MR>
void SocketManagerBase<HS, HR, MS, MR>::Purge() {
  if (isPurged_) return;
  // The flags change before OnPurge, so a nested Purge returns at once.
  isInited_ = false;
  isPurged_ = true;
  ++purges_;
  OnPurge();
  for (auto& client : _sockets) client->Purge();
  network_->Stop();
}

template <class HS, class HR, class MS, class MR>
void SocketManagerBase<HS, HR, MS, MR>::CheckNetWorkValid() {
  const bool valid = NetworkValid();
  for (size_t i = 0; i < _sockets.size(); ++i) {
    Client& client = *_sockets[i];
    // A pending attempt is left alone while the network is valid. Disconnect releases the held
    // transport, so a drop is handled once, not every frame.
    if (client.IsDisconnted() || (!valid && (client.IsConnected() || client.IsConnecting()))) {
      logger_.Warning("Socket {0} is disconnect! valid = {1}", client.Name(),
                      valid ? "True" : "False");
      client.Disconnect();
    }
  }
}

template <class HS, class HR, class MS, class MR>
void SocketManagerBase<HS, HR, MS, MR>::CheckMessages() {
  // By index: a handler may create a client (appended) while this runs.
  const std::uint64_t purges = purges_;
  const size_t max = network_->Settings().maxMessagesPerFrame;
  for (size_t i = 0; i < _sockets.size(); ++i) {
    Client& client = *_sockets[i];
    const std::string name = client.Name();
    batch_.clear();
    // TakeMessages needs an empty batch_. With max 100 and 250 entries queued, three frames
    // deliver 100, 100 and 50.
    client.TakeMessages(batch_, max);
    for (auto& info : batch_) {
      // A counter also catches a handler that purges and then calls Init again, which the flags
      // would hide.
      Raise(name, info);
      // Purged by a handler: what it had queued is gone, and so is the rest of this frame's.
      if (purges_ != purges) {
        batch_.clear();
        return;
      }
    }
  }
  batch_.clear();
}

template <class HS, class HR, class MS, class MR>
void SocketManagerBase<HS, HR, MS, MR>::Raise(const std::string& name,
                                              typename Client::MessageInfo& info) {
  // A failing handler must not stop the other clients' events.
  try {
    switch (info.Status) {
      case SocketStatus::Disconnected:
        if (OnSocketClientDisconnect) OnSocketClientDisconnect(name);
        break;
      case SocketStatus::Message:
        if (OnSocketMessageReceived) OnSocketMessageReceived(info.Head, info.Message);
        break;
      case SocketStatus::Connected:
        if (OnSocketClientConnect) OnSocketClientConnect(name);
        break;
    }
  } catch (const std::exception& e) {
    logger_.Error("Socket {0} event {1} handler fail: {2}", name, ToString(info.Status), e.what());
  }
}

// The templates are defined only here, so another set of type arguments needs its own
// instantiation line.
template class SocketManagerBase<std::int16_t, std::int16_t, Bytes, Bytes>;

}  // namespace Game
