/*
 * Records the first SIGINT or SIGTERM in a process-wide flag that the frame loop polls, and ends
 * the process from the handler on the next one.
 */
#include "app/stop_signals.h"

#include <unistd.h>

namespace Game {

std::atomic<int> StopSignals::received_{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");

StopSignals::StopSignals() {
  // Cleared before the handlers go in, so a signal arriving right after installation is not lost.
  received_ = 0;
  struct sigaction action {};
  action.sa_handler = &StopSignals::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the frame loop's waits and the network calls just go on
  sigaction(SIGINT, &action, &previousInterrupt_);
  sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
}

const char* StopSignals::Name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

void StopSignals::OnSignal(int signal) {
  int expected = 0;
  // The exchange succeeds only while the flag is 0, so the first signal's number is kept and any
  // later one falls through to the exit.
  if (received_.compare_exchange_strong(expected, signal)) return;
  static const char kMessage[] = "gamehost: second signal: exiting at once\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(ExitCode(signal));
}

}  // namespace Game
