#pragma once
// The pass-through body encoder and decoder of the game sockets: they move
// the caller's array straight through, so a body is never copied.
#include "platform/web/codec.h"

namespace Game {

class ByteEncoder final : public IEncoder<Bytes> {
 public:
  Bytes Encode(Bytes data) const override { return data; }
  static const ByteEncoder& Default() {
    static const ByteEncoder instance;
    return instance;
  }
};

class ByteDecoder final : public IDecoder<Bytes> {
 public:
  Bytes Decode(Bytes bytes) const override { return bytes; }
  static const ByteDecoder& Default() {
    static const ByteDecoder instance;
    return instance;
  }
};

}  // namespace Game
