#pragma once
// The runner's command line.
//
//   gamehost                      the bundled sample patch
//   gamehost run PATCH_DIR [--config FILE] [--frames N | --seconds S] [--fast]
//                [--script-timeout S] [--stats S] [--log-level L]
//                [--window [--size WxH] | --headless] [--screenshot FILE]
//                [--screenshot-every N DIR] [--mute] [--auto-confirm S]
//   gamehost patch keygen|sign|verify ...   publishing signed patch updates
//   gamehost api                  the Lua API reference of everything bound (docs/lua-api.md)
//
// Every mistake is reported as one UsageError line; the numbers are checked
// here, with messages in the user's terms, rather than by the parser's
// generic range checks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/runner.h"

namespace CLI {
class App;
}

namespace Game {

class PatchCommand;

class UsageError : public RunError {
 public:
  using RunError::RunError;
};

class CommandLine {
 public:
  explicit CommandLine(std::string sampleDirectory);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Throws UsageError.
  void Parse(int argc, const char* const* argv);

  const RunOptions& options() const { return options_; }
  // Set when the command line asked for help: print it and exit 0.
  const std::optional<std::string>& help() const { return help_; }
  // `gamehost patch ...` was given: Run() it instead of a patch.
  const PatchCommand* patchCommand() const;
  // `gamehost api` was given: print the Lua API reference.
  bool apiReference() const;

 private:
  std::unique_ptr<CLI::App> cli_;
  std::unique_ptr<PatchCommand> patch_;
  CLI::App* api_ = nullptr;
  RunOptions options_;
  std::optional<std::string> help_;
};

// The values of --frames and --seconds (UsageError naming `option`).
std::int64_t ParseFrameCount(std::string_view option, std::string_view text);
double ParseSeconds(std::string_view option, std::string_view text, bool zeroAllowed);

}  // namespace Game
