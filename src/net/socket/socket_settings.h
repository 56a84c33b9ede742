#pragma once
// Settings of the game-server connections, read from the configuration entry
// "Socket" when it exists (every field optional):
//   "Socket": { "CaFile": "certs/extra-ca.pem", "MaxMessageSize": 16777216,
//               "Transport": "WebSocket", "KeepAliveSeconds": 86400,
//               "ConnectTimeoutSeconds": 30, "CloseTimeoutSeconds": 5,
//               "MaxMessagesPerFrame": 1000, "MaxQueuedBytes": 4194304,
//               "MaxSendQueueBytes": 4194304 }
#include <chrono>
#include <cstddef>
#include <string>

namespace gh {
class ConfigDataSet;
}

namespace Game {

struct SocketSettings {
  // PEM file of certificates trusted for wss:// besides the system store.
  std::string caFile;
  // Largest WebSocket message accepted from a server; a bigger one closes the
  // connection. Messages are read in chunks, so this bounds how long one
  // message may stream, not memory.
  std::size_t maxMessageSize = 16 * 1024 * 1024;
  // A WebSocket connection that has received nothing for this long sends a ping.
  std::chrono::milliseconds keepAliveInterval = std::chrono::hours(24);
  // The transport class of the game sockets: "WebSocket" or "TcpSocket".
  std::string transport = "WebSocket";
  // A connection attempt (name resolution, TCP connect, TLS and WebSocket
  // opening handshakes) that has not opened by then fails.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
  // A WebSocket closing handshake (ours, the server's, or the one that ends
  // a protocol violation) that the peer has not finished by then is cut off.
  std::chrono::milliseconds closeTimeout = std::chrono::seconds(5);
  // Entries one client delivers per frame at most; the rest wait for later
  // frames, in order.
  std::size_t maxMessagesPerFrame = 1000;
  // While one client holds more than this in received, undelivered messages
  // (bodies plus a small overhead each), its connection is not read; reading
  // resumes once half of it has been delivered. Nothing is dropped.
  std::size_t maxQueuedBytes = 4 * 1024 * 1024;
  // A send that would take one client's unsent frames above this many bytes
  // is refused (SendMessage answers false). A frame is always accepted onto
  // an empty queue.
  std::size_t maxSendQueueBytes = 4 * 1024 * 1024;

  static SocketSettings FromConfig(const gh::ConfigDataSet& config);
};

}  // namespace Game
