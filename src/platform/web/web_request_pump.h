#pragma once
// Polls a web-request facility once per frame, so that request completions
// (and every callback behind them) run on the frame thread during Update.
// The runner puts one on a game object of its own.
#include "platform/engine/component.h"
#include "platform/web/web_requests.h"

namespace gh {

class WebRequestPump : public Behaviour {
 public:
  WebRequestPump() : requests_(&WebRequests::Default()) {}
  explicit WebRequestPump(WebRequests& requests) : requests_(&requests) {}

  void Update() override { requests_->Poll(); }

 private:
  WebRequests* requests_;
};

}  // namespace gh
