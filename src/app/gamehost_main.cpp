// gamehost: runs a patch directory of Lua scripts on the host.
//
//   gamehost                      the bundled sample patch
//   gamehost run PATCH_DIR [--config FILE] [--frames N | --seconds S] [--fast] [--log-level L]
//                [--window [--size WxH] | --headless] [--screenshot FILE]
//                [--screenshot-every N DIR] [--mute]
//   gamehost patch keygen|sign|verify ...   publishing signed patch updates
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/patch_command.h"
#include "app/runner.h"

#ifndef GAMEHOST_SAMPLE_PATCH
#define GAMEHOST_SAMPLE_PATCH "examples/patch"
#endif

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CLI::App cli{"gamehost: the native host of the game platform's Lua patches"};
  Game::RunOptions options;
  options.patchDirectory = GAMEHOST_SAMPLE_PATCH;
  std::string level = "info";
  std::int64_t frames = 0;
  double seconds = 0;

  auto* run = cli.add_subcommand("run", "run a patch directory");
  run->add_option("patch", options.patchDirectory, "patch directory holding main.lua");
  run->add_option("--config", options.configFile, "configuration file (default: the patch's config.json, else built-in)");
  auto* framesOption = run->add_option("--frames", frames, "stop after N frames")->check(CLI::PositiveNumber);
  auto* secondsOption = run->add_option("--seconds", seconds, "stop after S seconds")->check(CLI::PositiveNumber);
  framesOption->excludes(secondsOption);
  run->add_flag("--fast", options.fast, "run frames back to back at 1/60 s each");
  bool window = false, headless = false;
  std::string size;
  std::vector<std::string> every;
  for (auto* app : {static_cast<CLI::App*>(&cli), run}) {
    app->add_option("--log-level", level, "debug, info, warning, error or off");
    auto* windowFlag = app->add_flag("--window", window, "show the run in a window");
    app->add_flag("--headless", headless, "draw nothing (the default of 'run')")->excludes(windowFlag);
    app->add_option("--size", size, "window and screenshot size, WxH (default 1280x720)");
    app->add_option("--screenshot", options.present.screenshot,
                    "write the last frame as PNG at the end (drawn offscreen unless --window)");
    app->add_option("--screenshot-every", every, "write every N-th frame as DIR/frame_NNNNNN.png")
        ->expected(2)
        ->type_name("N DIR");
    app->add_flag("--mute", options.present.mute, "play no sound (the recording back end)");
  }

  Game::PatchCommand patch(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (patch.parsed()) return patch.Run();
  try {
    options.logLevel = gh::ParseLogLevel(level);
    if (framesOption->count()) options.frames = frames;
    // `run` stays headless unless asked; the bare sample run opens a window
    // when there is a display.
    using Mode = Game::PresentOptions::Mode;
    options.present.mode = window ? Mode::Window : headless || run->parsed() ? Mode::Headless : Mode::Auto;
    if (!size.empty()) {
      auto parsed = Game::ParseSize(size);
      if (!parsed) throw Game::RunError("--size wants WIDTHxHEIGHT, such as 1280x720, not '" + size + "'");
      options.present.width = parsed->first;
      options.present.height = parsed->second;
    }
    if (!every.empty()) {
      int n = 0;
      try {
        n = std::stoi(every[0]);
      } catch (const std::exception&) {
      }
      if (n <= 0) throw Game::RunError("--screenshot-every wants a positive frame count, not '" + every[0] + "'");
      options.present.screenshotEvery = n;
      options.present.screenshotDir = every[1];
    }
    if (secondsOption->count()) options.seconds = seconds;
    // The bare sample run ends by itself; the limit only guards a demo that never finishes.
    if (!run->parsed() && !options.frames && !options.seconds) options.seconds = 300;
    return Game::Run(options);
  } catch (const Game::RunError& e) {
    std::cerr << "gamehost: error: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "gamehost: error: " << e.what() << "\n";
    return 1;
  }
}
