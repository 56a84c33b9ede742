// The receive path of a game-socket client under arbitrary chunk sequences.
//
// The input is a sequence of chunks (a 2-byte size, then that many bytes).
// Each chunk goes through the client's OnReceive as a transport would hand
// it over; a malformed frame closes the connection, and the next chunk
// starts a new one. Every queued message is checked against a plain second
// parser of the same stream, so a frame lost, invented, reordered or cut
// wrong fails as surely as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "net/socket/direct_socket.h"
#include "net/socket/game_socket.h"
#include "net/socket/network_service.h"
#include "platform/log/logger.h"

namespace {

using Game::Bytes;

// What the frames of one connection's stream should be.
struct Reference {
  Bytes stream;
  size_t parsed = 0;
  bool broken = false;
  std::deque<std::pair<std::int16_t, Bytes>> expected;

  void Add(const std::uint8_t* data, size_t size) {
    stream.insert(stream.end(), data, data + size);
    while (stream.size() - parsed >= 4) {
      size_t length = (size_t{stream[parsed]} << 8) | stream[parsed + 1];
      if (length < 2) {
        broken = true;
        return;
      }
      if (stream.size() - parsed - 4 < length - 2) return;
      auto head = static_cast<std::int16_t>((stream[parsed + 2] << 8) | stream[parsed + 3]);
      auto begin = stream.begin() + static_cast<std::ptrdiff_t>(parsed + 4);
      expected.emplace_back(head, Bytes(begin, begin + static_cast<std::ptrdiff_t>(length - 2)));
      parsed += 2 + length;
    }
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const bool quiet = [] {
    gh::SetLogLevel(gh::LogLevel::Off);
    return true;
  }();
  (void)quiet;

  Game::NetworkService network;  // never started: the in-process transport needs no thread
  Game::GameSocketClient client("Game", network);
  client.Init();
  client.Connect(Game::DirectSocket::Type(), "fuzz", 0);
  Check(client.NextMessage()->Status == Game::SocketStatus::Connected);
  Reference reference;

  size_t at = 0;
  while (at + 2 <= size) {
    size_t chunk = (size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    if (chunk > size - at) chunk = size - at;
    auto* transport = dynamic_cast<Game::DirectSocket*>(client.Transport());
    bool open = transport->Feed(std::span<const std::uint8_t>(data + at, chunk));
    reference.Add(data + at, chunk);
    at += chunk;

    while (auto info = client.NextMessage()) {
      if (info->Status == Game::SocketStatus::Disconnected) {
        Check(reference.broken && reference.expected.empty());
        continue;
      }
      Check(info->Status == Game::SocketStatus::Message);
      Check(!reference.expected.empty());
      Check(info->Head == reference.expected.front().first);
      Check(info->Message == reference.expected.front().second);
      reference.expected.pop_front();
    }
    Check(reference.expected.empty());
    Check(open == !reference.broken);
    // The buffer never holds more than one incomplete frame.
    Check(client.BufferedLength() <= 4 + 65533);
    if (!open) {
      client.Connect(Game::DirectSocket::Type(), "fuzz", 0);
      Check(client.NextMessage()->Status == Game::SocketStatus::Connected);
      reference = Reference{};
    } else {
      Check(client.BufferedLength() == reference.stream.size() - reference.parsed);
    }
  }
  client.Purge();
  return 0;
}
