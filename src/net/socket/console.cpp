#include "net/socket/console.h"

#include "platform/log/logger.h"

namespace Game {

void WriteConsoleLine(std::string_view text) {
  // Like every host message it goes to the log: standard output belongs to
  // the scripts. Loggers are safe from the network thread.
  static const gh::Logger logger("Socket");
  logger.Warning("{0}", text);
}

}  // namespace Game
