#pragma once
// Frame heads. A frame is a 16-bit length (2 + body length), a 16-bit
// message id (the "head") and the body, all big-endian:
//   head 1, body 41 42  ->  00 04 00 01 41 42
// A frame with head 0 is sent without its length field (00 00 41 42); the
// reader always expects the 4-byte form.
#include <cstdint>

#include "net/socket/byte_stream.h"

namespace Game {

// The largest body a frame can carry: the length field counts the id too.
inline constexpr int MaxBodyLength = 65533;

template <class H>
class ISocketHeadWriter {
 public:
  virtual ~ISocketHeadWriter() = default;
  // Writes the head of a frame whose body is `msgLen` bytes; throws
  // SocketException, writing nothing, when the body does not fit a frame.
  virtual void Write(ByteWriter& writer, H head, int msgLen) const = 0;
};

template <class H>
class ISocketHeadReader {
 public:
  virtual ~ISocketHeadReader() = default;
  // Reads a head at the reader's position: the number of head bytes consumed
  // (0, consuming nothing, while the whole head has not arrived), the head,
  // and in `readLen` the body length (negative for a malformed length field).
  virtual int Read(ByteReader& reader, H& head, int& readLen) const = 0;
};

class SocketShortHeadWriter final : public ISocketHeadWriter<std::int16_t> {
 public:
  void Write(ByteWriter& writer, std::int16_t head, int msgLen) const override;
  static const SocketShortHeadWriter& Instance() {
    static const SocketShortHeadWriter instance;
    return instance;
  }
};

class SocketShortHeadReader final : public ISocketHeadReader<std::int16_t> {
 public:
  static constexpr int HeadByteLength = 4;
  int Read(ByteReader& reader, std::int16_t& head, int& readLen) const override;
  static const SocketShortHeadReader& Instance() {
    static const SocketShortHeadReader instance;
    return instance;
  }
};

}  // namespace Game
