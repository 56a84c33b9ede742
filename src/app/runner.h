#pragma once
// The runner: loads a patch directory and its configuration, starts the
// entry behaviour and the plug-ins, and drives frames until a limit or a
// quit request.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/presentation.h"
#include "platform/log/logger.h"

namespace Game {

// A problem the user can fix (missing patch, broken configuration): one line.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunOptions {
  std::string patchDirectory;
  std::optional<std::string> configFile;
  std::optional<std::int64_t> frames;
  std::optional<double> seconds;
  bool fast = false;  // frames back to back at a fixed 1/60 s instead of paced by the real clock
  double scriptTimeout = 5;  // seconds one script call may run before it is ended; 0: no bound
  std::optional<double> statsEvery;  // seconds of real time between "stats:" log lines
  gh::LogLevel logLevel = gh::LogLevel::Info;
  PresentOptions present;  // window, screenshots and sound
  // Prompts press their confirm button after this many seconds (0: never).
  // None: the configuration's UI.AutoConfirmSeconds, else 2 without a window
  // (nobody could answer) and never in one.
  std::optional<double> autoConfirmSeconds;
};

// Returns the process exit code: the scripts' (0..255), or 128 + the signal
// that stopped the run. Throws RunError when the run cannot start.
int Run(const RunOptions& options);

}  // namespace Game
