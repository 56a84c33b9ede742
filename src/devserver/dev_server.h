#pragma once
// A local back end and game server for development, demos and tests. It
// listens on loopback only: HTTP for the back-end paths the host and the
// sample scripts use (and the files of a signed patch update under
// "/patch/"), and a WebSocket and a TCP game server that answer each framed
// message (16-bit length, 16-bit id, body) with the same frame.
//
// It runs on a thread of its own; Start picks free ports unless told.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gh::dev {

struct DevServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t httpPort = 0;  // 0: any free port
  std::uint16_t wsPort = 0;
  std::uint16_t tcpPort = 0;
  // A signed patch update to offer: a folder with "manifest.json" (the signed
  // manifest) and "files/" (the files it lists). Empty: no update.
  std::string updateDirectory = {};
  std::string language = "zh";  // answered by /Beforelogin/languageInit
};

// One request as the back end received it.
struct DevRequest {
  std::string method;
  std::string target;  // path and query
  std::string body;
};

class DevServer {
 public:
  explicit DevServer(DevServerOptions options = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  void Start();
  void Stop();

  std::uint16_t httpPort() const;
  std::uint16_t wsPort() const;
  std::uint16_t tcpPort() const;
  std::string httpUrl() const;  // "http://127.0.0.1:PORT"
  std::string wsUrl() const;    // "ws://127.0.0.1:PORT/"
  const std::string& address() const;
  // Requests served so far (all kinds).
  std::uint64_t requests() const;

  // Replaces the answer of a back-end path ("/index/check",
  // "/Beforelogin/gameConfig", "/load/error", ...): its status and body.
  void SetAnswer(const std::string& path, int status, std::string body);
  // The requests received for a path, in order.
  std::vector<DevRequest> Received(const std::string& path) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh::dev
