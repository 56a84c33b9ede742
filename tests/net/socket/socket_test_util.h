#pragma once
// Helpers of the socket tests: frame bytes, bounded waits on a client's
// queue and on the world's frames.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/game_socket.h"
#include "platform/engine/world.h"

namespace Game::test {

using namespace std::chrono_literals;
using Entry = GameSocketClient::MessageInfo;

inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}
inline Bytes B(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The wire form of one frame (4-byte head).
// Once this is inlined, GCC 12 at -O2 and above claims that the reallocating
// insert copies past the 4-byte head: a known false positive of its bounds
// tracking inside std::vector, silenced for this function only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline Bytes Frame(std::int16_t head, const Bytes& body) {
  Bytes out;
  auto length = static_cast<std::uint16_t>(body.size() + 2);
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(head) >> 8));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(head) & 0xFF));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Pattern(size_t size, unsigned seed = 7) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
  return out;
}

// Takes entries from the client's queue until `count` have arrived (or the time is up).
inline std::vector<Entry> Drain(GameSocketClient& client, size_t count,
                                std::chrono::milliseconds timeout = 5s) {
  std::vector<Entry> out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    if (auto entry = client.NextMessage())
      out.push_back(std::move(*entry));
    else
      std::this_thread::sleep_for(1ms);
  }
  return out;
}

// Everything queued now, after a short settling pause.
inline std::vector<Entry> DrainQuiet(GameSocketClient& client,
                                     std::chrono::milliseconds settle = 50ms) {
  std::this_thread::sleep_for(settle);
  std::vector<Entry> out;
  while (auto entry = client.NextMessage()) out.push_back(std::move(*entry));
  return out;
}

inline std::vector<SocketStatus> Statuses(const std::vector<Entry>& entries) {
  std::vector<SocketStatus> out;
  for (const auto& e : entries) out.push_back(e.Status);
  return out;
}

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Runs frames of the virtual clock until `pred` holds (bounded in real time).
template <class Pred>
bool TickUntil(gh::World& world, Pred pred, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    world.Tick(1.0 / 60);
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace Game::test
