#pragma once
// SIGINT and SIGTERM ask the run to stop: the runner finishes the frame in
// progress and shuts down as on a normal exit (the scripts get their stop
// events, preferences are saved, sockets close with their handshakes), then
// exits 128 + the signal number (130, 143). A second signal ends the process
// at once with its own code.
//
// The handlers only store the signal number (a lock-free atomic), so they are
// safe on any thread the signal lands on.
#include <signal.h>

#include <atomic>

namespace Game {

class StopSignals {
 public:
  // Installs the handlers; the destructor puts the previous ones back.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first signal received since the handlers were installed, else 0.
  int Received() const { return received_.load(); }
  static int ExitCode(int signal) { return 128 + signal; }
  static const char* Name(int signal);

 private:
  static void OnSignal(int signal);
  static std::atomic<int> received_;  // the process's one signal state
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

}  // namespace Game
