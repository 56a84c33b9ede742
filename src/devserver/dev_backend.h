#pragma once
// The development back end's endpoint table: what each HTTP path answers.
// The start-up paths answer like the real back end ("/Beforelogin/...",
// "/index/check", "/load/error"); a test may replace any answer. With an
// update folder, "/index/check" offers its patch and "/patch/manifest.json"
// and "/patch/files/<path>" serve it. Any other path echoes what it received
// (method, path, query and form fields) for the sample scripts.
//
// Thread-safe: the server's I/O thread answers while a test sets answers.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/dev_server.h"

namespace gh::dev {

struct DevReply {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
};

class DevBackend {
 public:
  // Throws std::runtime_error when the update folder holds no readable manifest.
  DevBackend(std::string language, std::string updateDirectory);

  // The server's own address, for the URLs the back end hands out.
  void SetBaseUrl(std::string url);
  DevReply Answer(std::string_view method, std::string_view target, std::string_view body);

  void SetAnswer(const std::string& path, int status, std::string body);
  std::vector<DevRequest> Received(const std::string& path) const;

 private:
  DevReply Default(std::string_view method, const std::string& path, std::string_view query,
                   std::string_view body) const;
  std::optional<DevReply> UpdateFile(const std::string& path) const;

  std::string language_;
  std::string updateDirectory_;
  std::string updateVersion_ = "1.0.0";
  std::int64_t updateBuild_ = 0;  // 0: no update to offer

  mutable std::mutex mutex_;
  std::string baseUrl_;
  std::map<std::string, DevReply> answers_;
  std::map<std::string, std::vector<DevRequest>> received_;
};

}  // namespace gh::dev
