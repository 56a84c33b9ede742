#include "net/socket/socket_head.h"

#include <string>

namespace Game {

void SocketShortHeadWriter::Write(ByteWriter& writer, std::int16_t head, int msgLen) const {
  // The length field would wrap: refuse rather than put a corrupt frame on the wire.
  if (msgLen > MaxBodyLength)
    throw SocketException("Message body of " + std::to_string(msgLen) + " bytes is longer than " +
                          std::to_string(MaxBodyLength) + " bytes");
  if (head != 0) writer.WriteUInt16(static_cast<std::uint16_t>(msgLen + 2));
  writer.WriteInt16(head);
}

int SocketShortHeadReader::Read(ByteReader& reader, std::int16_t& head, int& readLen) const {
  if (reader.Remaining() < static_cast<size_t>(HeadByteLength)) {
    head = 0;
    readLen = 0;
    return 0;
  }
  int length = reader.ReadUInt16();
  head = reader.ReadInt16();
  readLen = length - 2;
  return HeadByteLength;
}

}  // namespace Game
