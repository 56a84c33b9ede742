/*
 * Turns error-level log records into Report events in two stages. Observe runs as the log's
 * callback, possibly on a worker thread, and only queues a record under mutex_. Update later takes
 * the whole queue and dispatches from it, skipping repeats and stopping at a total limit.
 */
#include "platform/framework/error_report_plugin.h"

#include "platform/framework/plugin_framework.h"

namespace gh {

ErrorReportPlugin::ErrorReportPlugin()
    : observer_(std::make_unique<LogObserver>([this](const LogRecord& r) { Observe(r); })) {}

// The observer goes first, since its callback uses the other members.
ErrorReportPlugin::~ErrorReportPlugin() {
  observer_.reset();
}

ErrorRecord ErrorReportPlugin::RecordOf(std::string_view text, std::string threadName) {
  ErrorRecord record;
  record.threadName = std::move(threadName);
  constexpr std::string_view kTraceback = "\nstack traceback:";
  // "boom\nstack traceback:\n..." gives the condition "boom" and a stack trace starting at "stack
  // traceback:", without the newline between them.
  if (size_t at = text.find(kTraceback); at != std::string_view::npos) {
    record.condition = text.substr(0, at);
    record.stackTrace = text.substr(at + 1);
  } else {
    record.condition = text;
  }
  return record;
}

void ErrorReportPlugin::Observe(const LogRecord& record) {
  if (record.level != LogLevel::Error) return;
  bool onMain = std::this_thread::get_id() == mainThread_;
  if (onMain && reporting_) return;  // raised while reporting: never a report of its own
  std::lock_guard lock(mutex_);
  if (queued_.size() >= kMaxQueued) {
    ++dropped_;
    return;
  }
  queued_.push_back(RecordOf(record.text, onMain ? "main" : "worker"));
}

std::size_t ErrorReportPlugin::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void ErrorReportPlugin::Update() {
  std::vector<ErrorRecord> records;
  {
    // Swapping keeps the lock short; Dispatch runs without it, so workers can log meanwhile.
    std::lock_guard lock(mutex_);
    records.swap(queued_);
  }
  if (!attached()) return;
  for (auto& record : records) {
    if (reported_ >= kMaxReports) return;
    int& count = seen_[record.condition + '\n' + record.stackTrace];
    // Were kMaxIdentical 3, the fourth equal record would be skipped without counting towards
    // kMaxReports.
    if (++count > kMaxIdentical) continue;
    ++reported_;
    // The destructor clears the flag even if Dispatch throws; left set, it would silence later
    // main-thread errors.
    struct Reporting {
      std::atomic<bool>& flag;
      explicit Reporting(std::atomic<bool>& f) : flag(f) { flag = true; }
      ~Reporting() { flag = false; }
    } reporting(reporting_);
    framework().Dispatch(FrameworkEvents::Report, std::any(record), Name());
  }
}

}  // namespace gh
