#pragma once
// Named loggers with levels. Messages are format strings with numbered
// placeholders ("Sync ball {0} position: from {1} to {2}"); fmt takes them as
// they stand. A message whose placeholders do not match its arguments is
// logged as written rather than throwing from a log call. Text arguments
// longer than kLogValueLimit, and whole lines longer than kLogLineLimit, are
// cut to their head and tail with their length shown (log_text.h).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/log/log_text.h"

namespace spdlog {
class logger;
}

namespace gh {

namespace detail {

// A log argument as it is formatted: text is wrapped so that it is cut.
template <class T>
decltype(auto) ForLog(const T& value) {
  if constexpr (std::is_array_v<T>)
    return LogText{std::string_view(value)};
  else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
    return LogText{value ? std::string_view(value) : std::string_view("(null)")};
  else if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return LogText{std::string_view(value)};
  else
    return value;
}

}  // namespace detail

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

LogLevel ParseLogLevel(std::string_view text);  // throws std::invalid_argument listing valid names
std::string_view ToString(LogLevel level);

// One log record as tests see it.
struct LogRecord {
  std::string logger;
  LogLevel level;
  std::string text;
};

class Logger {
 public:
  // Finds or creates the logger of that name; every logger shares the sinks.
  explicit Logger(std::string_view name);

  const std::string& Name() const { return name_; }

  template <class... Args>
  void Debug(std::string_view format, Args&&... args) const {
    Log(LogLevel::Debug, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Info(std::string_view format, Args&&... args) const {
    Log(LogLevel::Info, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Warning(std::string_view format, Args&&... args) const {
    Log(LogLevel::Warning, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Error(std::string_view format, Args&&... args) const {
    Log(LogLevel::Error, format, std::forward<Args>(args)...);
  }

  template <class... Args>
  void Log(LogLevel level, std::string_view format, Args&&... args) const {
    if (!Enabled(level)) return;
    if constexpr (sizeof...(Args) == 0) {
      Write(level, format);
    } else {
      std::string text;
      try {
        text = fmt::vformat(format, fmt::make_format_args(detail::ForLog(args)...));
      } catch (const fmt::format_error&) {
        text.assign(format);
      }
      Write(level, text);
    }
  }

  bool Enabled(LogLevel level) const;

 private:
  void Write(LogLevel level, std::string_view text) const;

  std::string name_;
  std::shared_ptr<spdlog::logger> impl_;
};

// Global threshold for every logger (the runner's --log-level).
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

// Calls `observer` with every record written while it lives, on the thread
// that writes it, under the sinks' lock: keep it short and never log from it.
class LogObserver {
 public:
  explicit LogObserver(std::function<void(const LogRecord&)> observer);
  ~LogObserver();
  LogObserver(const LogObserver&) = delete;
  LogObserver& operator=(const LogObserver&) = delete;

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

// Collects every record written while it lives (tests). Thread-safe.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const;
  // Records at `level` (and from `logger`, when given) whose text contains `part`.
  size_t Count(LogLevel level, std::string_view part = {}, std::string_view logger = {}) const;
  bool Contains(std::string_view part) const;
  void Clear();

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
  LogLevel previous_;
};

}  // namespace gh
