/*
 * Builds and throws the errors of ByteReader; its callers check before they move the position, so
 * a failed read or seek leaves it unchanged.
 */
#include "net/socket/byte_stream.h"

#include <string>

namespace Game {

void ByteReader::ThrowPastEnd(size_t position) const {
  throw SocketException("seek to " + std::to_string(position) + " past the end (" +
                        std::to_string(data_.size()) + " bytes)");
}

void ByteReader::ThrowShort(size_t count) const {
  throw SocketException("read of " + std::to_string(count) + " bytes with " +
                        std::to_string(Remaining()) + " left");
}

}  // namespace Game
