/*
 * Runs an Xvfb server as a child process that picks its own display and reports the number through
 * a pipe. The constructor blocks until the number arrives, the child closes the pipe or the
 * timeout passes; only the first sets display_. The destructor stops and reaps the child.
 */
#include "xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace gh::present::testing {

XvfbServer::XvfbServer(std::chrono::seconds startTimeout) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // pipe() sets no close-on-exec flag, so the child inherits the write end under this same number.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                   "1280x720x24", "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end, a child that died would never give end of file below.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    return;
  }
  // Xvfb writes its display number, then a newline, once it is ready.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + startTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // it ended before it was ready
    // The number may arrive in pieces; "99\n" becomes ":99".
    number.append(buffer, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) {
      display_ = std::string(1, ':').append(number, 0, number.find('\n'));
      break;
    }
  }
  close(fds[0]);
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Allows about 5 s (50 x 100 ms) for a clean exit before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace gh::present::testing
