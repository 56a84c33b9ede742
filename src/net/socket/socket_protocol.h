#pragma once
// The transport contract of a socket client, and transport classes as values.
//
// A transport serves one connection attempt. Its callbacks run on the network
// thread, except the OnDisconnect that Disconnect() reports, which runs on the
// caller's thread. Once Disconnect() (or the destructor) has returned, no
// callback runs any more, so the owner may release what the callbacks touch.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "net/socket/socket_types.h"

namespace Game {

class NetworkService;

struct SocketCallbacks {
  // One received chunk; the bytes are valid only during the call. An exception
  // thrown here (a malformed frame) closes the connection. Answering false
  // pauses reading until the owner calls ResumeReceive().
  std::function<bool(std::span<const std::uint8_t>)> OnReceiveMessage;
  // The connection is established; before the first chunk.
  std::function<void()> OnConnect;
  // An established connection ended, or (WebSocket, and TCP here too) an
  // attempt failed. At most once per transport.
  std::function<void()> OnDisconnect;
};

// What became of a frame handed to a transport.
enum class SendResult {
  Queued,        // it will go out after the frames queued before it
  NotConnected,  // no open connection
  QueueFull,     // the unsent frames would pass SocketSettings::maxSendQueueBytes
};

class ISocketProtocol {
 public:
  virtual ~ISocketProtocol() = default;
  // Set before Connect.
  virtual void SetCallbacks(SocketCallbacks callbacks) = 0;
  virtual bool IsConnected() const = 0;
  // Starts connecting and returns at once; the outcome arrives through the callbacks.
  virtual void Connect(const std::string& server, int port) = 0;
  // Closes whatever exists; safe in every state.
  virtual void Disconnect() = 0;
  // Queues one complete frame for sending, without blocking.
  virtual SendResult SendMessage(Bytes message) = 0;
  // Reading was paused by OnReceiveMessage answering false: read again. Any
  // thread; does nothing when not paused.
  virtual void ResumeReceive() {}
};

// A transport class: its name and how to make one for a connection attempt.
struct SocketType {
  const char* name = "";
  std::unique_ptr<ISocketProtocol> (*create)(NetworkService& network) = nullptr;
  friend bool operator==(const SocketType& a, const SocketType& b) { return a.create == b.create; }
};

// The SocketType of a transport class T (T::Type()).
template <class T>
SocketType SocketTypeOf() {
  return T::Type();
}

}  // namespace Game
