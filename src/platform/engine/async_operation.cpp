#include "platform/engine/async_operation.h"

#include <algorithm>

namespace gh {

void AsyncOperation::AddCompleted(Completed callback) {
  if (done_) {
    callback(shared_from_this());
    return;
  }
  completed_.Add(std::move(callback));
}

void AsyncOperation::SetProgress(float progress) {
  if (!done_) progress_ = std::clamp(progress, 0.0f, 1.0f);
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1;
  // Keep the operation alive while its callbacks run, then let them go.
  AsyncOperationPtr self = shared_from_this();
  Event<void(AsyncOperationPtr)> callbacks = std::move(completed_);
  completed_.Clear();
  callbacks.Invoke(self);
}

}  // namespace gh
