#pragma once
// The payload of framework events: who sent it, a data value, a data set of
// string keys, and the confirm and cancel actions the receiver may run (at
// once or later, from a prompt's buttons).
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace gh {

struct EventContext {
  std::string senderName;
  std::any data;
  std::map<std::string, std::string, std::less<>> dataSet;
  std::function<void()> confirmAction;
  std::function<void()> cancelAction;

  void Confirm() const {
    if (confirmAction) confirmAction();
  }
  void Cancel() const {
    if (cancelAction) cancelAction();
  }
};

using EventContextPtr = std::shared_ptr<EventContext>;

}  // namespace gh
