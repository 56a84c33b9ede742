#pragma once
// The state of an asynchronous call as its completion callback receives it
// (scripts' asynchronous callbacks): done or not, done within the call.
#include <memory>

namespace gh {

struct AsyncResult {
  bool isCompleted = false;
  bool completedSynchronously = false;
};
using AsyncResultPtr = std::shared_ptr<AsyncResult>;

}  // namespace gh
