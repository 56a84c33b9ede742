/*
 * Turns argv into RunOptions, a help text or a chosen subcommand. The constructor registers
 * "patch" and "api"; Parse adds "run" and the shared options, so it can run once per object, and
 * the accessors mean something only after it. Numeric options are bound as plain strings and
 * converted after the parser has finished, by ParseFrameCount and ParseSeconds, so that an error
 * can name the option and quote what was typed. Bad input leaves as a UsageError.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/patch_command.h"

namespace Game {
namespace {

// Longer runs and bounds than this are surely typing mistakes, and keep every
// deadline the runner computes inside its clock's range.
constexpr double kMaxSeconds = 1e9;

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// std::from_chars takes a minus sign but no plus, so "+5" has to become "5" first. A lone "+"
// stays as it is and then fails as not a number.
std::string_view WithoutPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
  return text;
}

// True only if the whole text was consumed: "1.5s" stops at the "s" and is refused. "inf" and
// "nan" do parse, so callers that need a finite value must check for it.
bool ParsesAsDouble(std::string_view text, double& value) {
  text = WithoutPlus(text);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// One line, whatever the parser wrote.
std::string OneLine(std::string text) {
  // Line breaks become spaces and the trailing ones are dropped: "a\nb\n" comes back as "a b".
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::int64_t ParseFrameCount(std::string_view option, std::string_view text) {
  std::string_view digits = WithoutPlus(text);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // On overflow from_chars still moves past all the digits, so the end is tested before the error
  // code. That is how 99999999999999999999 gets "too large" instead of "not a number".
  if (end == digits.data() + digits.size() && !digits.empty()) {
    if (ec == std::errc::result_out_of_range)
      throw UsageError(std::string(option) + ": " + Quoted(text) + " is too large");
    if (value < 1)
      throw UsageError(std::string(option) + " must be at least 1 (got " + std::string(text) + ")");
    return value;
  }
  // Parsed again only to choose the message: "2.5" is not a whole number, "ten" is not a number at
  // all.
  double number = 0;
  if (ParsesAsDouble(text, number))
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a whole number");
  throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a number");
}

double ParseSeconds(std::string_view option, std::string_view text, bool zeroAllowed) {
  double value = 0;
  if (!ParsesAsDouble(text, value))
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a number");
  // Must come before the range checks: every comparison with NaN is false, so NaN would pass them
  // both.
  if (!std::isfinite(value))
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a finite number");
  if (zeroAllowed ? value < 0 : value <= 0)
    throw UsageError(std::string(option) + " must be " +
                     (zeroAllowed ? "at least 0" : "greater than 0") + " (got " +
                     std::string(text) + ")");
  // The bound itself is allowed: "1e9" passes, "1000000001" does not.
  if (value > kMaxSeconds)
    throw UsageError(std::string(option) + " must be at most 1000000000 seconds (got " +
                     std::string(text) + ")");
  return value;
}

// The sample directory is only a default, which the positional argument of "run" overwrites. api_
// points into cli_, which owns the subcommand.
CommandLine::CommandLine(std::string sampleDirectory)
    : cli_(std::make_unique<CLI::App>(
          "gamehost: the native host of the game platform's Lua patches")) {
  options_.patchDirectory = std::move(sampleDirectory);
  patch_ = std::make_unique<PatchCommand>(*cli_);
  api_ =
      cli_->add_subcommand("api", "print the Lua API reference (gamehost api > docs/lua-api.md)");
}

// Defined here because CLI::App and PatchCommand are incomplete types in the header, and
// unique_ptr needs the full types to delete them.
CommandLine::~CommandLine() = default;

// Null unless "patch" was on the command line. The object stays owned by this CommandLine.
const PatchCommand* CommandLine::patchCommand() const {
  return patch_->parsed() ? patch_.get() : nullptr;
}

bool CommandLine::apiReference() const {
  return api_->parsed();
}

// The parser keeps references to the local strings and flags below and fills them during
// cli.parse. They die with this call, so the parser must not be run again afterwards.
void CommandLine::Parse(int argc, const char* const* argv) {
  CLI::App& cli = *cli_;
  RunOptions& options = options_;
  std::string level = "info";
  std::string frames, seconds, timeout, stats, autoConfirm;

  // One subcommand at most: once "run" is chosen, a patch folder named like
  // another subcommand ("patch", "run") is its positional, not a command.
  cli.require_subcommand(0, 1);
  auto* run = cli.add_subcommand("run", "run a patch directory");
  run->add_option("patch", options.patchDirectory, "patch directory holding main.lua");
  run->add_option("--config", options.configFile,
                  "configuration file (default: the patch's config.json, else built-in)");
  auto* framesOption =
      run->add_option("--frames", frames, "stop after N frames of the scripts' run");
  auto* secondsOption =
      run->add_option("--seconds", seconds, "stop after S seconds of the scripts' run");
  // The exclusion works in both directions, so giving both options is a parse error in either
  // order.
  framesOption->excludes(secondsOption);
  run->add_flag("--fast", options.fast, "run frames back to back at 1/60 s each");
  auto* timeoutOption = run->add_option(
      "--script-timeout", timeout,
      "end a single script call that runs longer than S seconds (default 5, 0: no bound)");
  auto* statsOption = run->add_option(
      "--stats", stats, "log frame times and memory every S seconds (\"stats: ...\" lines)");
  bool window = false, headless = false;
  std::string size;
  std::vector<std::string> every;
  // The same variables are bound at the top level and under "run", so "gamehost --mute run DIR"
  // and "gamehost run DIR --mute" have the same effect.
  for (auto* app : {&cli, run}) {
    app->add_option("--log-level", level, "debug, info, warning, error or off");
    auto* windowFlag = app->add_flag("--window", window, "show the run in a window");
    app->add_flag("--headless", headless, "draw nothing (the default of 'run')")
        ->excludes(windowFlag);
    app->add_option("--size", size, "window and screenshot size, WxH (default 1280x720)");
    app->add_option("--screenshot", options.present.screenshot,
                    "write the last frame as PNG at the end (drawn offscreen unless --window)");
    app->add_option("--screenshot-every", every, "write every N-th frame as DIR/frame_NNNNNN.png")
        ->expected(2)
        ->type_name("N DIR");
    app->add_flag("--mute", options.present.mute, "play no sound (the recording back end)");
    app->add_option("--auto-confirm", autoConfirm,
                    "prompts press their confirm button after S seconds (default 2 without a "
                    "window, never in one; 0: never)");
  }

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser also reports a request for help as an exception, with exit code 0. Only other
    // codes are mistakes; for help, cli.exit writes the text into the stream instead of to the
    // terminal.
    if (e.get_exit_code() != 0) throw UsageError(OneLine(e.what()));
    std::ostringstream out, err;
    cli.exit(e, out, err);
    help_ = out.str();
    return;
  }
  // These subcommands use none of the run options, so the values are left unconverted and
  // unchecked.
  if (patch_->parsed() || api_->parsed()) return;

  try {
    options.logLevel = gh::ParseLogLevel(level);
  } catch (const std::invalid_argument& e) {
    throw UsageError(std::string("--log-level: ") + e.what());
  }
  // `run` stays headless unless asked; the bare sample run opens a window
  // when there is a display.
  using Mode = PresentOptions::Mode;
  // Without flags, "run" gives Headless and the bare command gives Auto. --window is tested first,
  // so it also overrides the headless default of "run".
  options.present.mode = window                      ? Mode::Window
                         : headless || run->parsed() ? Mode::Headless
                                                     : Mode::Auto;
  if (!size.empty()) {
    auto parsed = ParseSize(size);
    if (!parsed)
      throw UsageError("--size wants WIDTHxHEIGHT, such as 1280x720, not " + Quoted(size));
    options.present.width = parsed->first;
    options.present.height = parsed->second;
  }
  // Both elements can be read because expected(2) makes the parser insist on a count and a
  // directory.
  if (!every.empty()) {
    // A count that fails to parse leaves n at 0, so the check below reports it with the same
    // message as one too large for the int it is stored in, such as 2147483648.
    std::int64_t n = 0;
    try {
      n = ParseFrameCount("--screenshot-every", every[0]);
    } catch (const UsageError&) {
    }
    if (n <= 0 || n > std::numeric_limits<int>::max())
      throw UsageError("--screenshot-every wants a positive frame count, not " + Quoted(every[0]));
    options.present.screenshotEvery = static_cast<int>(n);
    options.present.screenshotDir = every[1];
  }
  // count() tells an option that was given from one left out, so the defaults in RunOptions
  // survive. --size and --auto-confirm are registered on two apps, so their shared string is
  // tested for being empty instead.
  if (framesOption->count()) options.frames = ParseFrameCount("--frames", frames);
  if (secondsOption->count()) options.seconds = ParseSeconds("--seconds", seconds, false);
  if (timeoutOption->count())
    options.scriptTimeout = ParseSeconds("--script-timeout", timeout, true);
  if (statsOption->count()) options.statsEvery = ParseSeconds("--stats", stats, false);
  if (!autoConfirm.empty())
    options.autoConfirmSeconds = ParseSeconds("--auto-confirm", autoConfirm, true);
  // The bare sample run ends by itself; the limit only guards a demo that never finishes.
  if (!run->parsed() && !options.frames && !options.seconds) options.seconds = 300;
}

}  // namespace Game
