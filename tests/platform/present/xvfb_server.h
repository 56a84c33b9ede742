#pragma once
// A virtual X display for window tests: starts Xvfb on a free display
// number (it picks one and tells it through -displayfd), waits until it
// accepts clients, and ends it (that process only) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace gh::present::testing {

class XvfbServer {
 public:
  // Not running (display() empty) when Xvfb is missing or does not start in time.
  explicit XvfbServer(std::chrono::seconds startTimeout = std::chrono::seconds(20));
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace gh::present::testing
