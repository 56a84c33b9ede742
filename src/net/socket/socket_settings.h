#pragma once
// Settings of the game-server connections, read from the configuration entry
// "Socket" when it exists:
//   "Socket": { "CaFile": "certs/extra-ca.pem", "MaxMessageSize": 16777216,
//               "Transport": "WebSocket", "KeepAliveSeconds": 86400 }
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

  static SocketSettings FromConfig(const gh::ConfigDataSet& config);
};

}  // namespace Game
