#pragma once
// Errors of the engine's log become "NOTIFY_REPORT" events. Every record at
// error level, from any logger and any thread (a Lua error caught at the host
// boundary among them), is queued as it is written and raised on the main
// thread in the next frame with an ErrorRecord as data; a Lua traceback in
// the text becomes the record's stack trace.
//
// Reports must not feed themselves: an error logged on the main thread while
// a report is being raised is not reported again, the same record is
// reported at most kMaxIdentical times per run, at most kMaxReports in all,
// and a burst beyond kMaxQueued waiting records is dropped (and counted).
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/error_record.h"
#include "platform/framework/plugin.h"
#include "platform/log/logger.h"

namespace gh {

class ErrorReportPlugin : public Plugin {
 public:
  static constexpr int kMaxIdentical = 3;
  static constexpr int kMaxReports = 200;
  static constexpr std::size_t kMaxQueued = 64;

  ErrorReportPlugin();
  ~ErrorReportPlugin() override;

  std::string Name() const override { return "ErrorReport"; }
  void Update() override;

  // The record a log text gives: a Lua traceback is cut off into the stack trace.
  static ErrorRecord RecordOf(std::string_view text, std::string threadName);

  int reported() const { return reported_; }
  std::size_t dropped() const;

 private:
  void Observe(const LogRecord& record);

  const std::thread::id mainThread_ = std::this_thread::get_id();
  std::atomic<bool> reporting_{false};
  mutable std::mutex mutex_;  // guards queued_ and dropped_: any thread logs
  std::vector<ErrorRecord> queued_;
  std::size_t dropped_ = 0;
  std::map<std::string, int> seen_;
  int reported_ = 0;
  std::unique_ptr<LogObserver> observer_;
};

}  // namespace gh
