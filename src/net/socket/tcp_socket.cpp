/*
 * Carries frames over a plain TCP connection. The TcpSocket functions run on the owner's thread
 * and post their work to the network thread, where a Session resolves, connects, reads chunks in a
 * loop and writes queued frames one by one. Each attempt has its own Session and SocketLink; the
 * link passes events to the owner and is cut first on Disconnect. The two threads share only the
 * atomics: connected_, family_ and the count of unsent bytes. Pending handlers hold the Session,
 * so it outlives the TcpSocket until they have completed.
 */
#include "net/socket/tcp_socket.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "net/socket/console.h"
#include "net/socket/network_service.h"
#include "platform/log/logger.h"

namespace Game {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

const gh::Logger& TcpSocketLog() {
  static const gh::Logger logger("Socket");
  return logger;
}

// Send and receive time-outs of the connection. Reads and writes here are
// asynchronous, which these do not bound; they are kept on the socket for
// any blocking use of it.
constexpr int IoTimeoutMs = 1000;

void SetIoTimeouts(tcp::socket& socket) {
  // The remainder is multiplied by 1000 because timeval counts microseconds: 1000 ms gives 1 s and
  // 0 µs, 1500 ms would give 1 s and 500000 µs.
  timeval tv{IoTimeoutMs / 1000, (IoTimeoutMs % 1000) * 1000};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

// Everything below runs on the network thread, except the constructor and
// what the frame thread reads through atomics.
class TcpSocket::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(NetworkService& network, std::shared_ptr<SocketLink> link)
      : network_(network),
        link_(std::move(link)),
        resolver_(network.Context()),
        socket_(network.Context()),
        connectDeadline_(network.Context()) {}

  void Start(std::string host, int port) {
    host_ = std::move(host);
    port_ = port;
    const auto timeout = network_.Settings().connectTimeout;
    // Armed before the name lookup, so one deadline bounds resolution and connecting together.
    connectDeadline_.expires_after(timeout);
    connectDeadline_.async_wait([self = shared_from_this(), timeout](error_code ec) {
      // Cancelling cannot recall a wait that has already expired and is queued without an error,
      // so the flags are tested as well.
      if (ec || self->closed_ || self->connected_) return;
      self->Fail("no connection within " + std::to_string(timeout.count()) + " ms");
    });
    resolver_.async_resolve(
        host_, std::to_string(port_),
        [self = shared_from_this()](error_code ec, tcp::resolver::results_type results) {
          self->OnResolve(ec, std::move(results));
        });
  }

  // Frame thread: counts the frame against the bound before it is posted.
  SendResult Reserve(std::size_t size) {
    if (!connected_) return SendResult::NotConnected;
    std::size_t unsent = unsentBytes_.load(std::memory_order_relaxed);
    do {
      // With a limit of 4194304 and 4000000 bytes unsent, a frame of 200000 is refused; with
      // nothing unsent, a frame of whatever size passes. A failed exchange reloads `unsent`, so
      // the limit is tested again against the new count.
      if (unsent > 0 && unsent + size > network_.Settings().maxSendQueueBytes)
        return SendResult::QueueFull;
    } while (!unsentBytes_.compare_exchange_weak(unsent, unsent + size, std::memory_order_relaxed));
    return SendResult::Queued;
  }

  void Enqueue(Bytes frame) {
    // The connection may have ended between Reserve and this posted call. The reserved bytes are
    // given back, since no write will do it.
    if (closed_ || !connected_) {
      unsentBytes_ -= frame.size();
      TcpSocketLog().Debug("Tcp Client stream is not writable");
      return;
    }
    outgoing_.push_back(std::move(frame));
    if (!writing_) WriteNext();
  }

  // The owner's Disconnect: the link is already cut.
  void Shutdown() { CloseSocket(); }

  // Reading was paused by the owner's queue: read again.
  void Resume() {
    // Without the readPaused_ test a stray call would start a second read into the same buffer.
    if (!readPaused_ || closed_ || !connected_) return;
    readPaused_ = false;
    Read();
  }

  std::atomic<bool> connected_{false};
  std::atomic<int> family_{0};

 private:
  void OnResolve(error_code ec, tcp::resolver::results_type results) {
    if (closed_) return;
    if (ec) return Fail(ec.message());
    if (results.empty()) return Fail("Invalid host");
    // The connection takes the family of the first address; only addresses of
    // that family are tried.
    auto protocol = results.begin()->endpoint().protocol();
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results)
      if (entry.endpoint().protocol() == protocol) endpoints.push_back(entry.endpoint());
    asio::async_connect(
        socket_, endpoints,
        [self = shared_from_this()](error_code ec, const tcp::endpoint&) { self->OnConnect(ec); });
  }

  void OnConnect(error_code ec) {
    if (closed_) return;
    if (ec) return Fail(ec.message());
    if (!socket_.is_open()) return Fail("Open socket fail");
    connectDeadline_.cancel();
    error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    SetIoTimeouts(socket_);
    // Stored before connected_, because AddressFamily reads family_ from another thread once it
    // sees connected_ set.
    family_ = socket_.local_endpoint(ignored).protocol() == tcp::v6() ? 6 : 4;
    // Set before the link reports the opening, so Reserve already accepts a frame sent in answer
    // to it. Reading starts last, which keeps OnConnect ahead of the first chunk.
    connected_ = true;
    link_->Opened();
    Read();
  }

  // Ends an attempt that did not connect. The socket is closed before the link is told, so
  // connected_ is already false and later handlers stop at closed_.
  void Fail(const std::string& error) {
    CloseSocket();
    TcpSocketLog().Warning("TcpSocket connect to {0}:{1} fail: {2}", host_, port_, error);
    link_->Closed(true);
  }

  // One read is outstanding at a time, as they share byteBuffer_. The captured pointer keeps that
  // buffer alive until the read completes.
  void Read() {
    socket_.async_read_some(
        asio::buffer(byteBuffer_),
        [self = shared_from_this()](error_code ec, size_t count) { self->OnRead(ec, count); });
  }

  void OnRead(error_code ec, size_t count) {
    if (closed_) return;
    // End of file is the server's ordinary close and prints nothing; other errors are written to
    // the console. Both end the connection.
    if (ec || count < 1) {
      if (ec && ec != asio::error::eof) WriteConsoleLine("Socket receive fail: " + ec.message());
      return CloseFromLoop();
    }
    bool more = true;
    try {
      // The chunk is valid during the call only; the buffer is reused as it is.
      more = link_->Deliver(std::span<const std::uint8_t>(byteBuffer_.data(), count));
    } catch (const std::exception& e) {
      // The exception stops here, so a malformed frame ends this connection and does not unwind
      // into the network thread's loop.
      WriteConsoleLine(std::string("Socket receive fail: ") + e.what());
      return CloseFromLoop();
    }
    // While paused no read is outstanding, so the system's receive buffer fills and TCP flow
    // control slows the server down.
    if (!connected_) return;
    if (more)
      Read();
    else
      readPaused_ = true;
  }

  void CloseFromLoop() {
    CloseSocket();
    link_->Closed(false);
  }

  // The frame stays at the front of the deque until OnWrite, because the write refers to its
  // bytes. Appending to a deque leaves references to its elements valid, so Enqueue may add frames
  // meanwhile.
  void WriteNext() {
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outgoing_.front()),
                      [self = shared_from_this()](error_code ec, size_t) { self->OnWrite(ec); });
  }

  void OnWrite(error_code ec) {
    unsentBytes_ -= outgoing_.front().size();
    outgoing_.pop_front();
    if (ec && ec != asio::error::operation_aborted)
      WriteConsoleLine("Socket send fail: " + ec.message());
    // A frame appended during the write is picked up here. After a close, the frames still waiting
    // are dropped and their bytes released, so the count returns to what is really held.
    if (outgoing_.empty() || closed_) {
      writing_ = false;
      if (closed_) {
        for (const Bytes& frame : outgoing_) unsentBytes_ -= frame.size();
        outgoing_.clear();
      }
      return;
    }
    WriteNext();
  }

  void CloseSocket() {
    if (closed_) return;
    // Set first: closing the socket makes the pending operations complete with an error, and their
    // handlers must find the session closed.
    closed_ = true;
    connected_ = false;
    error_code ignored;
    resolver_.cancel();
    connectDeadline_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  NetworkService& network_;
  std::shared_ptr<SocketLink> link_;
  tcp::resolver resolver_;
  tcp::socket socket_;
  asio::steady_timer connectDeadline_;
  std::string host_;
  int port_ = 0;
  std::array<std::uint8_t, MAX_READ> byteBuffer_{};
  std::deque<Bytes> outgoing_;
  bool writing_ = false;
  // A plain bool is enough, as it is touched on the network thread only.
  bool closed_ = false;
  bool readPaused_ = false;

 public:
  std::atomic<std::size_t> unsentBytes_{0};  // reserved by sends, released once written or dropped
};

TcpSocket::TcpSocket(NetworkService& network) : network_(network) {}

TcpSocket::~TcpSocket() {
  Disconnect();
}

SocketType TcpSocket::Type() {
  return {"TcpSocket", [](NetworkService& network) -> std::unique_ptr<ISocketProtocol> {
            return std::make_unique<TcpSocket>(network);
          }};
}

bool TcpSocket::IsConnected() const {
  return session_ && session_->connected_ && link_->IsOpen();
}

int TcpSocket::AddressFamily() const {
  return session_ && session_->connected_ ? session_->family_.load() : 0;
}

void TcpSocket::Connect(const std::string& server, int port) {
  // An earlier attempt is given up first. The new one gets a fresh link, so late handlers of the
  // old session cannot reach the owner through it.
  Disconnect();
  link_ = std::make_shared<SocketLink>();
  link_->SetCallbacks(callbacks_);
  session_ = std::make_shared<Session>(network_, link_);
  asio::post(network_.Context(),
             [session = session_, server, port] { session->Start(server, port); });
}

void TcpSocket::Disconnect() {
  if (!session_) return;
  // The link is cut on the caller's thread before the close is posted; that is what stops
  // callbacks by the time this returns. Moving session_ into the task leaves it null, so a second
  // call does nothing.
  link_->CloseAndDetach(false);
  asio::post(network_.Context(), [session = std::move(session_)] { session->Shutdown(); });
  link_.reset();
}

SendResult TcpSocket::SendMessage(Bytes message) {
  if (!session_ || !link_->IsOpen()) return SendResult::NotConnected;
  // Reserving before posting gives the caller its answer at once. Frames posted from one thread
  // keep their order on the network thread.
  SendResult result = session_->Reserve(message.size());
  if (result != SendResult::Queued) return result;
  asio::post(network_.Context(), [session = session_, frame = std::move(message)]() mutable {
    session->Enqueue(std::move(frame));
  });
  return result;
}

void TcpSocket::ResumeReceive() {
  if (session_) asio::post(network_.Context(), [session = session_] { session->Resume(); });
}

}  // namespace Game
