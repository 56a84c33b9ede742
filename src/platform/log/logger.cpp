/*
 * Sends the process's log lines through one shared distributing sink built on spdlog. Loggers
 * created here write to that sink, which hands each record to the console and to the observers and
 * captures attached at that moment, so attaching one also reaches loggers that already exist. A
 * single process-wide level says what is enabled; Write does not test it, so the test belongs
 * before the call. A capture lowers that level while it lives and puts the saved one back when it
 * ends.
 */
#include "platform/log/logger.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace gh {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}

// Folds spdlog's extra levels into ours: trace counts as debug and critical as error.
LogLevel FromSpd(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug: return LogLevel::Debug;
    case spdlog::level::info: return LogLevel::Info;
    case spdlog::level::warn: return LogLevel::Warning;
    case spdlog::level::err:
    case spdlog::level::critical: return LogLevel::Error;
    default: return LogLevel::Off;
  }
}

// The sinks and level shared by every logger of the process. Logs go to
// standard error so that a script's print output on standard output stays clean.
struct Shared {
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::mutex mutex;
  std::atomic<LogLevel> level{LogLevel::Info};  // read by every thread that logs

  Shared() {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_pattern("[%H:%M:%S.%e] [%n] [%^%l%$] %v");
    sinks->add_sink(console);
  }
};

// Built on first use, so a logger constructed during the static initialisation of another source
// file finds the sinks ready.
Shared& GetShared() {
  static Shared shared;
  return shared;
}

}  // namespace

// Names must match exactly and in lower case. "warn" is an alias that ToString gives back as
// "warning".
LogLevel ParseLogLevel(std::string_view text) {
  if (text == "debug") return LogLevel::Debug;
  if (text == "info") return LogLevel::Info;
  if (text == "warning" || text == "warn") return LogLevel::Warning;
  if (text == "error") return LogLevel::Error;
  if (text == "off") return LogLevel::Off;
  throw std::invalid_argument("unknown log level '" + std::string(text) +
                              "' (valid: debug, info, warning, error, off)");
}

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
  }
  return "info";
}

Logger::Logger(std::string_view name) : name_(name) {
  Shared& shared = GetShared();
  // Lookup and registration must be one step: spdlog throws when a name is registered twice, which
  // two threads creating the same logger could otherwise cause.
  std::lock_guard lock(shared.mutex);
  impl_ = spdlog::get(name_);
  if (!impl_) {
    impl_ = std::make_shared<spdlog::logger>(name_, shared.sinks);
    // A new spdlog logger starts at info and would drop debug lines by itself. At trace it passes
    // them on, and the shared level decides.
    impl_->set_level(spdlog::level::trace);
    spdlog::register_logger(impl_);
  }
}

// Off is refused as a message level because it would otherwise pass a threshold of Off.
bool Logger::Enabled(LogLevel level) const { return level >= GetShared().level && level != LogLevel::Off; }

// The text goes in as a finished message, not as a format string, so braces in it are written as
// they stand.
void Logger::Write(LogLevel level, std::string_view text) const {
  if (text.size() > kLogLineLimit) {
    impl_->log(ToSpd(level), CutForLog(text, kLogLineLimit));
    return;
  }
  impl_->log(ToSpd(level), text);
}

void SetLogLevel(LogLevel level) { GetShared().level = level; }
LogLevel GetLogLevel() { return GetShared().level; }

// Needs no lock of its own, because the shared sink calls it while holding its mutex. For the same
// reason the observer must not log or attach and detach sinks: that would lock the same mutex
// again on the same thread.
struct LogObserver::Sink : spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  explicit Sink(std::function<void(const LogRecord&)> f) : observer(std::move(f)) {}
  std::function<void(const LogRecord&)> observer;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    observer({std::string(msg.logger_name.begin(), msg.logger_name.end()), FromSpd(msg.level),
              std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}
};

LogObserver::LogObserver(std::function<void(const LogRecord&)> observer)
    : sink_(std::make_shared<Sink>(std::move(observer))) {
  GetShared().sinks->add_sink(sink_);
}

// Removal takes the shared sink's mutex, so an observer call running on another thread finishes
// first.
LogObserver::~LogObserver() { GetShared().sinks->remove_sink(sink_); }

// Has a real mutex, unlike the observer's sink, because Copy and Reset are called without the
// shared sink's lock. base_sink already holds it when sink_it_ runs.
struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogRecord> records;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    records.push_back({std::string(msg.logger_name.begin(), msg.logger_name.end()), FromSpd(msg.level),
                       std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}

 public:
  std::vector<LogRecord> Copy() {
    std::lock_guard lock(mutex_);
    return records;
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    records.clear();
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()), previous_(GetLogLevel()) {
  GetShared().sinks->add_sink(sink_);
  // Debug lines also reach the console while the capture lives.
  if (previous_ > LogLevel::Debug) SetLogLevel(LogLevel::Debug);
}

LogCapture::~LogCapture() {
  GetShared().sinks->remove_sink(sink_);
  // Overlapping captures must end in reverse order. If the first saved info and the second debug,
  // ending the first one first sets info, and ending the second then leaves the level at debug.
  SetLogLevel(previous_);
}

std::vector<LogRecord> LogCapture::Records() const { return sink_->Copy(); }

// Works on a copy, so lines logged meanwhile are not counted. An empty `logger` accepts records of
// any logger, and an empty `part` matches any text.
size_t LogCapture::Count(LogLevel level, std::string_view part, std::string_view logger) const {
  auto records = Records();
  return static_cast<size_t>(std::count_if(records.begin(), records.end(), [&](const LogRecord& r) {
    return r.level == level && (logger.empty() || r.logger == logger) &&
           r.text.find(part) != std::string::npos;
  }));
}

bool LogCapture::Contains(std::string_view part) const {
  auto records = Records();
  return std::any_of(records.begin(), records.end(),
                     [&](const LogRecord& r) { return r.text.find(part) != std::string::npos; });
}

void LogCapture::Clear() { sink_->Reset(); }

}  // namespace gh
