#pragma once
// The framework's error record: what the engine's log hands to the error
// report ("NOTIFY_REPORT" carries one as its data).
#include <cstdint>
#include <string>
#include <string_view>

namespace gh {

// The engine's log types, with their values.
enum class LogType : std::int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

constexpr std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Error";
}

struct ErrorRecord {
  std::string condition;   // the message
  std::string stackTrace;  // may be empty
  std::string threadName;  // "main" or "worker"
  LogType type = LogType::Error;
};

}  // namespace gh
