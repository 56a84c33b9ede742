#pragma once
// Body encoders (value to bytes) and decoders (bytes to value), shared by the
// game-server socket client and the HTTP client.
//
// Header-only on purpose: both clients use the two interfaces without either
// module linking the other. Both operations take their argument by value, so
// a pass-through pair can move the caller's array straight through and a
// body is never copied on its way in or out.
#include <cstdint>
#include <vector>

namespace Game {

// An owned byte array (message bodies, request bodies, received answers).
using Bytes = std::vector<std::uint8_t>;

template <class T>
class IEncoder {
 public:
  virtual ~IEncoder() = default;
  virtual Bytes Encode(T data) const = 0;
};

template <class T>
class IDecoder {
 public:
  virtual ~IDecoder() = default;
  virtual T Decode(Bytes bytes) const = 0;
};

}  // namespace Game
