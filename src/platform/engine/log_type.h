#pragma once
// The kind of a log message as scripts' log callbacks and filters see it,
// with the engine's values.
namespace gh {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

}  // namespace gh
