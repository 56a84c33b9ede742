/*
 * Runs a loopback TCP server whose connections are each handed to a test's behaviour on a thread
 * of their own. The acceptor thread records every socket and starts its thread; the behaviour then
 * reads and writes through Connection, whose loops poll in short slices and check a shared stop
 * flag. Sockets stay open until the destructor, which stops the acceptor, shuts the sockets down,
 * joins the threads and only then closes them. The static builders at the end make the bytes of
 * WebSocket and game frames, including ones that break the protocol.
 */
#include "support/hostile_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace gh::test {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is cut into slices this long, so a stopping server is noticed.
constexpr int kSliceMs = 50;

// The poll timeout for the next slice: 120 ms left gives 50, 30 ms gives 30, and a deadline
// already passed gives 0. It never goes negative, which poll would take as waiting forever.
int SliceUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kSliceMs));
}

// The accept value of RFC 6455: the client's key with the standard's fixed GUID appended, hashed
// with SHA-1 and encoded in Base64. The 20-byte digest becomes 4 * 7 = 28 characters, and the
// buffer has one more for the NUL that EVP_EncodeBlock adds.
std::string AcceptKey(std::string_view key) {
  std::string input(key);
  input += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length));
}

// The value of a header field in a request head (case-insensitive name), "" when absent.
std::string HeaderValue(const std::string& head, std::string_view name) {
  std::size_t at = 0;
  // Starting at the first line break skips the request line. Each pass handles the line after a
  // break.
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    std::size_t colon = head.find(':', at);
    std::size_t end = head.find("\r\n", at);
    // A line without a colon finds one in a later line, beyond its own end, and is skipped; so is
    // the blank line that ends the head.
    if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
    std::string field = head.substr(at, colon - at);
    if (field.size() == name.size() &&
        std::equal(field.begin(), field.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      // Leading spaces are dropped. An empty value gives "", the same as an absent field.
      std::size_t start = head.find_first_not_of(' ', colon + 1);
      return head.substr(start, end - start);
    }
  }
  return "";
}

}  // namespace

// Bytes that arrive behind the blank line stay in pending_, where only the next call of this
// method looks; the other readers take from the socket alone. Received() includes them in any
// case.
std::string HostilePeer::Connection::ReadRequestHead(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Checked before waiting, so a head that is already buffered is returned without touching the
    // socket.
    if (auto end = pending_.find("\r\n\r\n"); end != std::string::npos) {
      std::string head = pending_.substr(0, end + 4);
      pending_.erase(0, end + 4);
      return head;
    }
    if (Stopping() || Clock::now() >= deadline) return "";
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, SliceUntil(deadline)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // Zero means the client closed its side. The socket is non-blocking, so EAGAIN only means
    // nothing was there after all, and the loop goes on.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return "";
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      received_.insert(received_.end(), buffer, buffer + n);
    }
  }
}

bool HostilePeer::Connection::AcceptWebSocket(std::chrono::milliseconds timeout) {
  std::string head = ReadRequestHead(timeout);
  std::string key = HeaderValue(head, "Sec-WebSocket-Key");
  if (key.empty()) return false;
  return Write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      AcceptKey(key) + "\r\n\r\n");
}

// Has no time limit of its own: while the client is connected but not reading, it waits until the
// client goes or the server stops. send may take only part of the bytes, so `done` marks where the
// next one continues.
bool HostilePeer::Connection::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (Stopping()) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test process.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return true;
}

bool HostilePeer::Connection::Write(std::string_view text) {
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The bytes leave one by one because the acceptor sets TCP_NODELAY on the socket. The sleep is not
// sliced, so a stopping server may have to wait for one whole `gap`.
bool HostilePeer::Connection::WriteSlowly(std::span<const std::uint8_t> bytes,
                                          std::chrono::milliseconds gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!Write(bytes.subspan(i, 1))) return false;
    std::this_thread::sleep_for(gap);
  }
  return true;
}

// Resumes in the middle of `bytes` after a partial send, so the client sees unbroken repetitions.
// With 10 bytes of which 4 are taken, the next send starts at offset 4, and after the remaining 6
// it is back at 0.
std::uint64_t HostilePeer::Connection::Flood(std::span<const std::uint8_t> bytes,
                                             std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::uint64_t written = 0;
  std::size_t offset = 0;
  while (!Stopping() && Clock::now() < deadline) {
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, SliceUntil(deadline)) <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) break;
    ssize_t n = ::send(fd_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (n <= 0) continue;
    written += static_cast<std::uint64_t>(n);
    offset = (offset + static_cast<std::size_t>(n)) % bytes.size();
  }
  return written;
}

void HostilePeer::Connection::ShutdownWrite() {
  ::shutdown(fd_, SHUT_WR);
}

// Does not return at the first data: it collects until the time is up, the client closes or the
// server stops.
HostilePeer::Bytes HostilePeer::Connection::ReadSome(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes out;
  while (!Stopping() && Clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, SliceUntil(deadline)) <= 0) continue;
    std::uint8_t buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      received_.insert(received_.end(), buffer, buffer + n);
    }
  }
  return out;
}

// A connection reset counts as closed too, since that is what a client causes by closing with data
// still unread. Other errors give false.
bool HostilePeer::Connection::DrainUntilClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Stopping() && Clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, SliceUntil(deadline)) <= 0) continue;
    std::uint8_t buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
      return n == 0 || errno == ECONNRESET;
    if (n > 0) received_.insert(received_.end(), buffer, buffer + n);
  }
  return false;
}

bool HostilePeer::Connection::Stall(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Stopping() && Clock::now() < deadline) {
    // Only the end of the client's side wakes this; its data stays unread.
    pollfd p{fd_, POLLRDHUP, 0};
    // The destructor's own shutdown wakes this poll as well; as it sets the stop flag first, that
    // case is told apart from a client that closed.
    if (::poll(&p, 1, SliceUntil(deadline)) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
      return !Stopping();
  }
  return false;
}

// Shared by the acceptor, the connection threads and the owner. `threads` is filled by the
// acceptor and read by the destructor only after the acceptor has been joined.
struct HostilePeer::Impl {
  Behaviour behaviour;
  int listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<int> fds;  // under mutex
  std::vector<std::thread> threads;
  std::size_t finished = 0;  // under mutex

  void Accept() {
    while (!stopping) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, kSliceMs) <= 0) continue;
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mutex);
      // A connection accepted while the server is stopping is closed here and gets neither an
      // entry nor a thread.
      if (stopping) {
        ::close(fd);
        break;
      }
      // Entry and thread are added under one lock, so no one can see a connection counted as
      // finished before it is counted as accepted.
      fds.push_back(fd);
      threads.emplace_back([this, fd] {
        Connection connection(fd, stopping);
        // An exception that left the thread function would end the process through std::terminate.
        try {
          behaviour(connection);
        } catch (...) {
          // A behaviour that fails ends its connection like any other.
        }
        ::shutdown(fd, SHUT_RDWR);
        // Counted after the shutdown, so once WaitForFinished returns true the client can already
        // see the end of the stream. The descriptor itself stays open, so its number cannot be
        // reused while it is still in `fds`.
        std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
      });
      changed.notify_all();
    }
  }
};

HostilePeer::HostilePeer(Behaviour behaviour) : impl_(std::make_unique<Impl>()) {
  impl_->behaviour = std::move(behaviour);
  impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (impl_->listener < 0) throw std::runtime_error("socket failed");
  // The port is left at 0, so the system picks a free one and getsockname reads it back. Servers
  // in parallel tests therefore do not collide.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listener, 16) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(impl_->listener);
    throw std::runtime_error("cannot listen on loopback");
  }
  impl_->port = ntohs(address.sin_port);
  // Started last, since the thread uses the listener and the behaviour at once, and a constructor
  // that throws must not leave a thread running.
  impl_->acceptor = std::thread([this] { impl_->Accept(); });
}

// The acceptor goes first, so that no connection is added while the lists are walked.
HostilePeer::~HostilePeer() {
  impl_->stopping = true;
  impl_->acceptor.join();
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->fds) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined without the mutex, which each thread still needs to report that it has finished. The
  // sockets are closed only after this, when no behaviour can be using them.
  for (auto& thread : impl_->threads) thread.join();
  for (int fd : impl_->fds) ::close(fd);
  ::close(impl_->listener);
}

std::uint16_t HostilePeer::Port() const {
  return impl_->port;
}

std::string HostilePeer::Url(std::string_view scheme, std::string_view path) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

// Entries are never removed while the server lives, so this counts finished connections too.
std::size_t HostilePeer::Accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->fds.size();
}

std::size_t HostilePeer::Finished() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->finished;
}

bool HostilePeer::WaitForFinished(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->finished >= count; });
}

// Picks the shortest length form: 5 is written as the single byte 5, 300 as 126, 0x01, 0x2C, and
// 70000 as 127 followed by eight bytes, highest first.
HostilePeer::Bytes HostilePeer::WsHead(std::uint8_t opcode, std::uint64_t length) {
  Bytes out{static_cast<std::uint8_t>(0x80 | (opcode & 0x0F))};
  if (length < 126) {
    out.push_back(static_cast<std::uint8_t>(length));
  } else if (length <= 0xFFFF) {
    out.push_back(126);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
  } else {
    out.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  return out;
}

// Takes the length form from WsHead and then rewrites the first byte: opcode 1 with fin off and
// rsv 4 gives 0x40 | 0x01 = 0x41. With masking, the top bit of the second byte is set, the four
// key bytes follow the head, and payload byte i is XORed with key byte i % 4.
HostilePeer::Bytes HostilePeer::WsFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                                        FrameOptions options) {
  Bytes out = WsHead(opcode, payload.size());
  out[0] = static_cast<std::uint8_t>((options.fin ? 0x80 : 0) | ((options.rsv & 7) << 4) |
                                     (opcode & 0x0F));
  const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  if (options.masked) out[1] |= 0x80;
  const std::size_t head = out.size();
  const std::size_t maskBytes = options.masked ? 4 : 0;
  out.resize(head + maskBytes + payload.size());
  std::copy(mask, mask + maskBytes, out.begin() + static_cast<std::ptrdiff_t>(head));
  for (std::size_t i = 0; i < payload.size(); ++i)
    out[head + maskBytes + i] =
        options.masked ? static_cast<std::uint8_t>(payload[i] ^ mask[i % 4]) : payload[i];
  return out;
}

// The length counts the id and the body but not itself, and both numbers go highest byte first. Id
// 1001 with a 3-byte body starts with 00 05 03 E9 and is 7 bytes in all. The 16-bit field holds
// bodies of up to 65533 bytes.
HostilePeer::Bytes HostilePeer::GameFrame(std::int16_t head, std::span<const std::uint8_t> body) {
  auto length = static_cast<std::uint16_t>(body.size() + 2);
  auto id = static_cast<std::uint16_t>(head);
  // Sized once and copied into: GCC 12 warns falsely about inserting after a short prefix.
  Bytes out(4 + body.size());
  out[0] = static_cast<std::uint8_t>(length >> 8);
  out[1] = static_cast<std::uint8_t>(length);
  out[2] = static_cast<std::uint8_t>(id >> 8);
  out[3] = static_cast<std::uint8_t>(id);
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

}  // namespace gh::test
