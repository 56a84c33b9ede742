/*
 * Gives each socket status its name, and "Unknown" for a number outside the enumeration.
 */
#include "net/socket/socket_types.h"

namespace Game {

const char* ToString(SocketStatus status) {
  switch (status) {
    case SocketStatus::Connected:
      return "Connected";
    case SocketStatus::Message:
      return "Message";
    case SocketStatus::Disconnected:
      return "Disconnected";
  }
  return "Unknown";
}

}  // namespace Game
