/*
 * Carries frames over a WebSocket connection, with or without TLS. Connect parses the address,
 * picks the secure or plain session and posts its start to the network thread, which resolves,
 * connects, performs the handshakes and then reads in a loop. Send may run on another thread: it
 * appends to a queue under a mutex, and a loop on the network thread writes one frame at a time. A
 * failed attempt, the end of the read loop and the owner's Disconnect meet in FinishClose, which
 * runs a closing handshake if the stream is open; Release then closes the socket.
 */
#include "net/socket/web_socket.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <type_traits>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/socket/console.h"
#include "net/socket/network_service.h"
#include "net/socket/teardown_watch.h"
#include "net/socket/websocket_uri.h"
#include "platform/log/logger.h"

namespace Game {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

const gh::Logger& WebSocketLog() {
  static const gh::Logger logger("WebSocket");
  return logger;
}

void ReportError(const std::string& text) {
  WriteConsoleLine(text);
  // The text goes in as an argument, not as the format, so braces inside it are not taken for
  // placeholders.
  WebSocketLog().Error("{0}", text);
}

}  // namespace

const char* ToString(WebSocketState state) {
  switch (state) {
    case WebSocketState::None:
      return "None";
    case WebSocketState::Connecting:
      return "Connecting";
    case WebSocketState::Open:
      return "Open";
    case WebSocketState::CloseSent:
      return "CloseSent";
    case WebSocketState::CloseReceived:
      return "CloseReceived";
    case WebSocketState::Closed:
      return "Closed";
    case WebSocketState::Aborted:
      return "Aborted";
  }
  return "None";
}

// Names a close code for the log. Codes without a name here come out as digits: 1000 gives
// "NormalClosure", 4000 gives "4000".
std::string CloseStatusName(int code) {
  switch (code) {
    case 0:  // no status in the close frame
    case 1005:
      return "Empty";
    case 1000:
      return "NormalClosure";
    case 1001:
      return "EndpointUnavailable";
    case 1002:
      return "ProtocolError";
    case 1003:
      return "InvalidMessageType";
    case 1007:
      return "InvalidPayloadData";
    case 1008:
      return "PolicyViolation";
    case 1009:
      return "MessageTooBig";
    case 1010:
      return "MandatoryExtension";
    case 1011:
      return "InternalServerError";
    default:
      return std::to_string(code);
  }
}

// One connection attempt. Runs on the network thread except Send (any
// thread) and State (atomic). `closing_` marks that the connection is being
// (or has been) closed: handlers that complete afterwards do nothing.
class WebSocket::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(NetworkService& network, std::shared_ptr<SocketLink> link)
      : network_(network), link_(std::move(link)) {}
  virtual ~Session() = default;

  // Either `uri` is set, or `error` says why the address could not be used and the attempt fails
  // with that text.
  virtual void Start(std::optional<WebSocketUri> uri, std::string error) = 0;
  // The owner's Disconnect; the link is already cut.
  void CloseByOwner() { FinishClose("Disconnect"); }
  // Reading was paused by the owner's queue: read again.
  virtual void Resume() = 0;

  // Appends a frame and starts the send loop when none runs.
  SendResult Send(Bytes frame) {
    bool start = false;
    {
      std::lock_guard lock(messagesMutex_);
      if (State() != WebSocketState::Open) return SendResult::NotConnected;
      // With a limit of 4194304 and 4194000 bytes unsent, a frame of 300 fits and a further one of
      // 10 is refused. The frame being written still counts.
      if (unsentBytes_ > 0 && unsentBytes_ + frame.size() > network_.Settings().maxSendQueueBytes)
        return SendResult::QueueFull;
      unsentBytes_ += frame.size();
      messages_.push_back(std::move(frame));
      // The flag is claimed under the lock, so of two threads sending at once only one starts the
      // loop. The stream allows a single write at a time.
      start = !isSendingMessages_;
      if (start) isSendingMessages_ = true;
    }
    if (start) asio::post(network_.Context(), [self = shared_from_this()] { self->SendNext(); });
    return SendResult::Queued;
  }

  WebSocketState State() const { return state_.load(std::memory_order_acquire); }

 protected:
  virtual void Write(const Bytes& frame) = 0;
  virtual bool StreamOpen() const = 0;
  virtual void StartClosingHandshake(std::string reason) = 0;
  virtual void CloseTransport() = 0;

  void SetState(WebSocketState state) { state_.store(state, std::memory_order_release); }

  // A failed attempt: the forced close reports it.
  void Fail(const std::string& error) {
    // FinishClose does not report to the link, so the forced close is reported here.
    link_->Closed(true);
    FinishClose("ConnectServer fail");
    WebSocketLog().Warning("WebSocket connect to {0} fail: {1}", server_, error);
  }

  // The receive loop ended with the connection still held.
  void CloseFromLoop(const std::string& reason) {
    // Without this test a connection already being closed would be reported to the link again.
    if (closing_) return;
    link_->Closed(false);
    FinishClose(reason);
  }

  void FinishClose(const std::string& reason) {
    if (closing_) return;
    // Set before anything else, so that handlers completing during the close do nothing and a
    // second cause of closing is ignored. The state CloseSent makes Send refuse frames from now
    // on.
    closing_ = true;
    if (StreamOpen()) {
      SetState(WebSocketState::CloseSent);
      StartClosingHandshake(reason);
    } else {
      Release(reason);
    }
  }

  void Release(const std::string& reason) {
    // Reached directly when no stream is open, else when the closing handshake completes, whether
    // or not it succeeded. The first call does the work.
    if (released_) return;
    released_ = true;
    CloseTransport();
    if (State() != WebSocketState::Aborted) SetState(WebSocketState::Closed);
    WebSocketLog().Debug("WebSocket close with reason: {0}", reason);
  }

  void Opened() {
    // The state comes first, so a frame sent in answer to OnConnect is accepted.
    SetState(WebSocketState::Open);
    link_->Opened();
  }

  void SendNext() {
    {
      std::lock_guard lock(messagesMutex_);
      // The queue is tested and the flag cleared under one lock. A concurrent Send therefore
      // either appends before the test and its frame is found, or sees the flag cleared and starts
      // a new loop. Otherwise a frame could wait with no loop running.
      if (closing_ || State() != WebSocketState::Open || messages_.empty()) {
        isSendingMessages_ = false;
        return;
      }
      // Moved out of the queue, because the write needs the bytes to stay put after the lock is
      // released.
      current_ = std::move(messages_.front());
      messages_.pop_front();
    }
    Write(current_);
  }

  void OnWritten(error_code ec) {
    {
      std::lock_guard lock(messagesMutex_);
      // The size must be taken off before the swap below empties the frame.
      unsentBytes_ -= current_.size();
      Bytes().swap(current_);  // a big frame's memory goes now, not with the next one
      if (ec) {
        isSendingMessages_ = false;
        if (!closing_) ReportError("WebSocket send fail: " + ec.message());
        return;
      }
    }
    SendNext();
  }

  NetworkService& network_;
  std::shared_ptr<SocketLink> link_;
  std::string server_;
  bool closing_ = false;
  bool released_ = false;
  std::atomic<WebSocketState> state_{WebSocketState::None};

 private:
  // Guards the queue, the byte count and the loop flag, which Send changes on the caller's thread.
  // current_ belongs to the send loop on the network thread.
  std::mutex messagesMutex_;
  std::deque<Bytes> messages_;
  std::size_t unsentBytes_ = 0;  // queued and being written
  bool isSendingMessages_ = false;
  Bytes current_;  // the frame being written
};

// The flag chooses the layers at compile time: WebSocket stream, TeardownWatch, then TLS over TCP
// or TCP alone. Code for the TLS layer must sit behind `if constexpr (Secure)`.
template <bool Secure>
class WebSocketSession final : public WebSocket::Session {
  using Tls = beast::ssl_stream<beast::tcp_stream>;
  using Next = TeardownWatch<std::conditional_t<Secure, Tls, beast::tcp_stream>>;
  using Stream = websocket::stream<Next>;

 public:
  WebSocketSession(NetworkService& network, std::shared_ptr<SocketLink> link, std::string server)
      : Session(network, std::move(link)),
        resolver_(network.Context()),
        connectDeadline_(network.Context()),
        closeDeadline_(network.Context()),
        keepAlive_(network.Context()),
        byteBuffer_(WebSocket::MAX_READ) {
    server_ = std::move(server);
  }

  void Start(std::optional<WebSocketUri> uri, std::string error) override {
    if (closing_) return;
    SetState(WebSocketState::Connecting);
    // A bad address is reported from here, not from Connect, so the owner learns of it through the
    // callbacks as with other failures.
    if (!uri) return Fail(error);
    uri_ = std::move(*uri);
    // Creating the stream may throw, for instance when TLS cannot be set up. That ends the attempt
    // instead of leaving the network thread's handler.
    try {
      if constexpr (Secure)
        ws_.emplace(network_.Context(), network_.Tls());
      else
        ws_.emplace(network_.Context());
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    // Raw `this`: the stream and its callbacks live and die with the session.
    ws_->next_layer().OnTeardown([this] { ArmCloseDeadline(); });
    // Remembers that the server sent a close frame, so OnRead can tell a broken-off close from a
    // receive error.
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) receivedClose_ = true;
    });
    const auto timeout = network_.Settings().connectTimeout;
    // One deadline spans the name lookup, the TCP connect and both handshakes; OnHandshake cancels
    // it.
    connectDeadline_.expires_after(timeout);
    connectDeadline_.async_wait([self = Self(), timeout](error_code ec) {
      if (ec || self->closing_ || self->State() == WebSocketState::Open) return;
      self->Fail("no connection within " + std::to_string(timeout.count()) + " ms");
    });
    resolver_.async_resolve(uri_.host, uri_.port,
                            [self = Self()](error_code ec, tcp::resolver::results_type results) {
                              self->OnResolve(ec, std::move(results));
                            });
  }

  void Resume() override {
    if (!readPaused_ || closing_ || State() != WebSocketState::Open) return;
    readPaused_ = false;
    Read();
  }

 private:
  std::shared_ptr<WebSocketSession> Self() {
    return std::static_pointer_cast<WebSocketSession>(shared_from_this());
  }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(*ws_); }

  void OnResolve(error_code ec, tcp::resolver::results_type results) {
    if (closing_) return;
    if (ec) return Fail(ec.message());
    if (results.empty()) return Fail("Invalid host");
    // The resolved addresses are tried in turn until one connects, whatever their family.
    Lowest().async_connect(
        results, [self = Self()](error_code ec, const tcp::endpoint&) { self->OnConnect(ec); });
  }

  void OnConnect(error_code ec) {
    if (closing_) return;
    if (ec) return Fail(ec.message());
    error_code ignored;
    Lowest().socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (Secure) {
      auto& tls = ws_->next_layer().next_layer();
      // Parsing serves only as a test: an error means the host is a name. The TLS server name
      // extension carries names, not address literals, so a literal skips the call.
      asio::ip::make_address(uri_.host, ignored);
      if (ignored && !SSL_set_tlsext_host_name(tls.native_handle(), uri_.host.c_str()))
        return Fail("cannot set the TLS server name");
      // Compares the server's certificate with the host asked for. It has to be in place before
      // the handshake, which is when the callback runs.
      tls.set_verify_callback(ssl::host_name_verification(uri_.host));
      tls.async_handshake(ssl::stream_base::client, [self = Self()](error_code ec) {
        if (self->closing_) return;
        if (ec) return self->Fail("TLS handshake: " + ec.message());
        self->Handshake();
      });
    } else {
      Handshake();
    }
  }

  // The stream uses this one limit for its opening and its closing handshake, so it is set before
  // each, with the connect time and then the close time.
  void SetTimeouts(std::chrono::milliseconds handshake) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = handshake;
    // Keep-alive runs on a timer of its own (KeepAlive below): the stream's
    // idle timeout would re-arm a timer on every read.
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_->set_option(timeout);
  }

  void Handshake() {
    SetTimeouts(network_.Settings().connectTimeout);
    ws_->read_message_max(network_.Settings().maxMessageSize);
    // Frames go out as binary messages; text messages would have to be valid UTF-8.
    ws_->binary(true);
    ws_->async_handshake(uri_.HostHeader(), uri_.target,
                         [self = Self()](error_code ec) { self->OnHandshake(ec); });
  }

  void OnHandshake(error_code ec) {
    if (closing_) return;
    if (ec) return Fail(ec.message());
    if (!ws_->is_open()) return Fail("Open socket fail");
    connectDeadline_.cancel();
    // Reported before the first read starts, so OnConnect comes ahead of the first chunk.
    Opened();
    Read();
    ArmKeepAlive();
  }

  // Once per interval: a ping when nothing has arrived since the last tick.
  void ArmKeepAlive() {
    keepAlive_.expires_after(network_.Settings().keepAliveInterval);
    keepAlive_.async_wait([self = Self()](error_code ec) {
      if (ec || self->closing_ || self->State() != WebSocketState::Open) return;
      // With an interval of 24 hours, data arriving at hour 1 makes the tick at hour 24 only clear
      // the flag; if silence follows, the ping goes out at hour 48. A ping still under way is not
      // joined by a second.
      if (!self->receivedSinceTick_ && !self->pinging_) {
        self->pinging_ = true;
        self->ws_->async_ping({}, [self](error_code) { self->PingDone(); });
      }
      self->receivedSinceTick_ = false;
      self->ArmKeepAlive();
    });
  }

  void PingDone() {
    pinging_ = false;
    // A close asked for while the ping was out waits for it (one control frame at a time).
    if (pendingClose_) {
      std::string reason = std::move(*pendingClose_);
      pendingClose_.reset();
      StartClosingHandshake(std::move(reason));
    }
  }

  // Bounds every closing handshake from its first step: once it is armed,
  // the connection is cut when it expires, whichever side began the close.
  void ArmCloseDeadline() {
    // The first caller sets the deadline and later ones do not extend it. With 5 s, our close at 0
    // s and a teardown starting at 3 s, the cut comes at 5 s, not 8 s.
    if (closeArmed_ || released_) return;
    closeArmed_ = true;
    const auto timeout = network_.Settings().closeTimeout;
    closeDeadline_.expires_after(timeout);
    closeDeadline_.async_wait([self = Self(), timeout](error_code ec) {
      if (ec || self->released_) return;
      // Set before the socket is closed, so a read that fails because of it can name the time-out.
      // The release is left to the handlers that the closing wakes up.
      self->closeTimedOut_ = true;
      WebSocketLog().Warning(
          "WebSocket {0}: the closing handshake did not finish within {1} ms; cut off",
          self->server_, timeout.count());
      error_code ignored;
      self->Lowest().socket().close(ignored);
    });
  }

  void Read() {
    ws_->async_read_some(asio::buffer(byteBuffer_.data(), byteBuffer_.size()),
                         [self = Self()](error_code ec, size_t count) { self->OnRead(ec, count); });
  }

  void OnRead(error_code ec, size_t count) {
    if (closing_) return;
    // Once a close frame has arrived, another error, such as the one from our own cut-off, still
    // counts as the server's close and not as a failure.
    if (ec == websocket::error::closed || (ec && receivedClose_)) {
      SetState(WebSocketState::CloseReceived);
      WebSocketLog().Debug("WebSocket closed in StartReceiveMessage because of {0}",
                           CloseStatusName(ws_->reason().code));
      return CloseFromLoop(std::string("WebSocket changed to state ") + ToString(State()));
    }
    if (ec) {
      ReportError("WebSocket receive fail: " +
                  (closeTimedOut_ ? std::string("the closing handshake timed out") : ec.message()));
      return CloseFromLoop("Receive message fail");
    }
    receivedSinceTick_ = true;
    bool more = true;
    try {
      // The chunk is valid during the call only; the buffer is reused as it is.
      more = link_->Deliver(std::span<const std::uint8_t>(byteBuffer_.data(), count));
    } catch (const std::exception& e) {
      // The stream may still be open after a malformed frame, in which case CloseFromLoop goes on
      // to a closing handshake.
      ReportError(std::string("WebSocket receive fail: ") + e.what());
      return CloseFromLoop("Receive message fail");
    }
    if (State() != WebSocketState::Open) return;
    if (more)
      Read();
    else
      readPaused_ = true;
  }

  void Write(const Bytes& frame) override {
    // The buffer only refers to `frame`, which is current_ of the base class; it stays untouched
    // until OnWritten.
    ws_->async_write(asio::buffer(frame),
                     [self = Self()](error_code ec, size_t) { self->OnWritten(ec); });
  }

  // The stream does not exist before Start or after a bad address, and then counts as not open.
  bool StreamOpen() const override { return ws_ && ws_->is_open(); }

  void StartClosingHandshake(std::string reason) override {
    // Stops further pings, since a ping and a close frame must not be sent at the same time.
    keepAlive_.cancel();
    ArmCloseDeadline();
    // The reason is kept and PingDone calls this function again. The deadline is already running,
    // so waiting for the ping counts towards it.
    if (pinging_) {
      pendingClose_ = std::move(reason);
      return;
    }
    SetTimeouts(network_.Settings().closeTimeout);
    // The code `none` sends a close frame without a status. The session is released even when the
    // handshake fails.
    ws_->async_close(websocket::close_reason(websocket::close_code::none),
                     [self = Self(), reason = std::move(reason)](error_code ec) {
                       if (ec) WriteConsoleLine("WebSocket close fail: " + ec.message());
                       self->Release(reason);
                     });
  }

  // The waiting handlers each hold the session. Without the cancels, the keep-alive timer alone
  // could keep it in memory for a whole interval.
  void CloseTransport() override {
    resolver_.cancel();
    connectDeadline_.cancel();
    closeDeadline_.cancel();
    keepAlive_.cancel();
    if (ws_) {
      error_code ignored;
      Lowest().socket().close(ignored);
    }
  }

  tcp::resolver resolver_;
  asio::steady_timer connectDeadline_;
  asio::steady_timer closeDeadline_;
  asio::steady_timer keepAlive_;
  bool receivedSinceTick_ = false;
  bool pinging_ = false;
  bool readPaused_ = false;
  bool receivedClose_ = false;
  bool closeArmed_ = false;
  bool closeTimedOut_ = false;
  // Holds the close reason while a ping is under way; empty when no close is waiting.
  std::optional<std::string> pendingClose_;
  WebSocketUri uri_;
  // Optional because it is built in Start, on the network thread, and only for a usable address.
  std::optional<Stream> ws_;
  std::vector<std::uint8_t> byteBuffer_;
};

WebSocket::WebSocket(NetworkService& network) : network_(network) {}

WebSocket::~WebSocket() {
  Disconnect();
}

SocketType WebSocket::Type() {
  return {"WebSocket", [](NetworkService& network) -> std::unique_ptr<ISocketProtocol> {
            return std::make_unique<WebSocket>(network);
          }};
}

WebSocketState WebSocket::State() const {
  // After Disconnect the session is gone from here, so this answers None even while its closing
  // handshake still runs.
  return session_ ? session_->State() : WebSocketState::None;
}

// The port argument is ignored, as the session takes the port from the parsed address.
void WebSocket::Connect(const std::string& server, int /*port*/) {
  Disconnect();
  link_ = std::make_shared<SocketLink>();
  link_->SetCallbacks(callbacks_);
  std::string error;
  auto uri = ParseWebSocketUri(server, error);
  // An address that failed to parse also gets a plain session, which only carries the error to the
  // network thread.
  if (uri && uri->secure)
    session_ = std::make_shared<WebSocketSession<true>>(network_, link_, server);
  else
    session_ = std::make_shared<WebSocketSession<false>>(network_, link_, server);
  asio::post(network_.Context(),
             [session = session_, uri = std::move(uri), error = std::move(error)]() mutable {
               session->Start(std::move(uri), std::move(error));
             });
}

void WebSocket::Disconnect() {
  if (!session_) return;
  // Cutting the link first ends the callbacks before this returns. The closing handshake goes on
  // afterwards in the session, which its handlers keep alive; the NetworkService it refers to must
  // outlast it.
  link_->CloseAndDetach(false);
  asio::post(network_.Context(), [session = std::move(session_)] { session->CloseByOwner(); });
  link_.reset();
}

SendResult WebSocket::SendMessage(Bytes message) {
  // The session checks its own state and queues the frame on the calling thread; only starting the
  // send loop is posted.
  return session_ ? session_->Send(std::move(message)) : SendResult::NotConnected;
}

void WebSocket::ResumeReceive() {
  // Posted because the pause flag and the read loop belong to the network thread.
  if (session_) asio::post(network_.Context(), [session = session_] { session->Resume(); });
}

}  // namespace Game
