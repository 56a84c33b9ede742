#pragma once
// An engine operation that finishes on a later frame (a scene load or
// unload, an asset unload): its progress, whether it is done, and the
// callbacks told once when it completes. Completion callbacks added after
// the operation is done are called at once, as the engine does.
#include <memory>

#include "platform/lua/callback.h"

namespace gh {

class AsyncOperation;
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  using Completed = Callback<void(AsyncOperationPtr)>;

  bool isDone() const { return done_; }
  // 0..1; 1 once done.
  float progress() const { return progress_; }
  // Scheduling hint among operations running at once (kept for scripts).
  int priority = 0;

  void AddCompleted(Completed callback);
  bool RemoveCompleted(const CallbackId& id) { return completed_.Remove(id); }

  // For whoever runs the operation.
  void SetProgress(float progress);
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0;
  Event<void(AsyncOperationPtr)> completed_;
};

}  // namespace gh
