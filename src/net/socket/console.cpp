#include "net/socket/console.h"

#include <cstdio>
#include <mutex>

namespace Game {

void WriteConsoleLine(std::string_view text) {
  static std::mutex mutex;  // lines from the network thread and the frame thread stay whole
  std::lock_guard lock(mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace Game
