#pragma once
// Shared pieces of the HTTP client tests: a clean process-wide setting per
// test, and a real-time-bounded wait on the web facility.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "net/http/http_setting.h"
#include "platform/web/web_requests.h"

namespace Game::test {

// Polls the default facility until `done` or a real-time limit passes.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto& web = gh::WebRequests::Default();
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    web.Wait(10);
    web.Poll();
  }
  return done();
}

inline void ResetHttpSetting() {
  HttpSetting::DefaultHeaders().Clear();
  HttpSetting::DefaultRequestUrl().clear();
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHttpSetting(); }
  void TearDown() override {
    // No request of one test may complete inside the next.
    PollUntil([] { return gh::WebRequests::Default().RunningCount() == 0; });
    ResetHttpSetting();
  }
};

}  // namespace Game::test
