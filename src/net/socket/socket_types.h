#pragma once
// Types shared by every part of the game-server connections: byte arrays,
// the status of a queued entry and the transports' own failure type.
#include <cstdint>
#include <stdexcept>

#include "platform/web/codec.h"  // Bytes

namespace Game {

enum class SocketStatus : std::int32_t { Connected = 0, Message = 1, Disconnected = 2 };

const char* ToString(SocketStatus status);

// A failure of the socket layer itself (invalid host, malformed frame,
// oversized body), carrying its message text.
class SocketException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Game
