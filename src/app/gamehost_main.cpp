// gamehost: runs a patch directory of Lua scripts on the host.
//
//   gamehost                      the bundled sample patch
//   gamehost run PATCH_DIR [--config FILE] [--frames N | --seconds S] [--fast] [--log-level L]
//                [--window [--size WxH] | --headless] [--screenshot FILE]
//                [--screenshot-every N DIR] [--mute]
//   gamehost patch keygen|sign|verify ...   publishing signed patch updates
//   gamehost api                  the Lua API reference of everything bound (docs/lua-api.md)
//
// Exit codes: the scripts' own (Engine.Application.Quit), 2 for anything the
// user can fix (command line, patch, configuration, a script that fails to
// start), 1 for a failure of the host itself, 130/143 after SIGINT/SIGTERM.
#include <cstdio>
#include <iostream>

#include "app/command_line.h"
#include "app/patch_command.h"
#include "app/runner.h"
#include "platform/log/logger.h"
#include "startup/host_setup.h"

#ifndef GAMEHOST_SAMPLE_PATCH
#define GAMEHOST_SAMPLE_PATCH "examples/patch"
#endif

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    Game::CommandLine command(GAMEHOST_SAMPLE_PATCH);
    command.Parse(argc, argv);
    if (command.help()) {
      std::cout << *command.help();
      return 0;
    }
    if (const Game::PatchCommand* patch = command.patchCommand()) return patch->Run();
    if (command.apiReference()) {
      gh::SetLogLevel(gh::LogLevel::Warning);
      std::cout << Game::HostApiReference();
      return 0;
    }
    return Game::Run(command.options());
  } catch (const Game::RunError& e) {
    std::cerr << "gamehost: error: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "gamehost: error: " << e.what() << "\n";
    return 1;
  }
}
