#pragma once
// SocketClient: one named logical connection to a game server.
//
// It owns a transport made anew for every connection attempt, frames what it
// sends, cuts what it receives into frames, and turns everything that happens
// on the connection into an ordered queue of status entries (Connected,
// Message, Disconnected) that the manager drains on the frame thread.
//
// Threads: the frame thread connects, sends, disconnects and drains; the
// network thread runs the transport's callbacks (OnConnect, OnReceive,
// OnDisconnect). They meet only in the queue, whose lock is held for one
// enqueue or dequeue (or one frame's batch) at a time, and in the atomic
// `isConnecting_`, `receiving_` and `paused_` flags. The receive buffer
// belongs to the network thread while a transport exists; Init and Purge
// touch it only when none does.
//
// Memory: the queue counts what it holds (bodies plus a small overhead per
// entry). Past SocketSettings::maxQueuedBytes the receive path asks the
// transport to stop reading; the frame thread resumes it once half of that
// has been taken out. A fast or hostile server then waits in its own send
// buffer, and nothing received is dropped.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/socket/byte_codec.h"
#include "net/socket/byte_stream.h"
#include "net/socket/receive_buffer.h"
#include "net/socket/socket_head.h"
#include "net/socket/socket_protocol.h"
#include "net/socket/socket_settings.h"
#include "net/socket/socket_types.h"
#include "platform/log/logger.h"

namespace Game {

template <class HS, class HR, class MS, class MR>
class SocketClient {
 public:
  struct MessageInfo {
    SocketStatus Status = SocketStatus::Message;
    HR Head{};     // 0 for Connected and Disconnected
    MR Message{};  // empty for Connected and Disconnected
  };

  // What one entry counts for against the queue bound besides its body.
  static constexpr size_t EntryOverhead = 64;

  SocketClient(std::string name, NetworkService& network);
  virtual ~SocketClient() { Disconnect(); }
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  const std::string& Name() const { return name_; }

  // A transport exists and reports an open connection.
  bool IsConnected() const { return client_ && client_->IsConnected(); }
  // An established connection has dropped and its transport is still held.
  bool IsDisconnted() const { return client_ && !isConnecting_ && !client_->IsConnected(); }
  bool IsConnecting() const { return isConnecting_; }
  bool IsInited() const { return memStream_.IsOpen(); }

  void Init() {
    if (!memStream_.IsOpen()) memStream_.Open();
  }
  void Purge() {
    Disconnect();
    memStream_.Close();
    std::lock_guard lock(messagesMutex_);
    messages_.clear();
    queuedBytes_ = 0;
    paused_ = false;
  }

  template <class T>
  void Connect(std::string server, int port) {
    Connect(SocketTypeOf<T>(), std::move(server), port);
  }
  void Connect(SocketType socketType, std::string server, int port);
  // Connects again with the transport class, server and port of the last Connect.
  void Reconnect();
  void Disconnect();

  // The oldest queued entry, or none.
  std::optional<MessageInfo> NextMessage() {
    std::optional<MessageInfo> info;
    bool resume = false;
    {
      std::lock_guard lock(messagesMutex_);
      if (messages_.empty()) return std::nullopt;
      info.emplace(std::move(messages_.front()));
      messages_.pop_front();
      resume = TakenLocked(QueuedSize(*info));
    }
    if (resume) ResumeTransport();
    return info;
  }
  // Moves up to `max` of the oldest entries into `out`, which must be empty:
  // what a frame delivers. When they all fit, the queue's storage is swapped
  // out whole, so the lock is held for a moment whatever the count.
  void TakeMessages(std::deque<MessageInfo>& out, size_t max) {
    {
      std::lock_guard lock(messagesMutex_);
      if (messages_.empty()) return;
      if (messages_.size() <= max) {
        out.swap(messages_);
      } else {
        for (size_t i = 0; i < max; ++i) {
          out.push_back(std::move(messages_.front()));
          messages_.pop_front();
        }
      }
    }
    size_t bytes = 0;
    for (const MessageInfo& info : out) bytes += QueuedSize(info);
    bool resume = false;
    {
      std::lock_guard lock(messagesMutex_);
      resume = TakenLocked(bytes);
    }
    if (resume) ResumeTransport();
  }
  size_t QueuedCount() const {
    std::lock_guard lock(messagesMutex_);
    return messages_.size();
  }
  // What the queue counts against SocketSettings::maxQueuedBytes.
  size_t QueuedBytes() const {
    std::lock_guard lock(messagesMutex_);
    return queuedBytes_;
  }
  // Whether the receive path has asked the transport to stop reading.
  bool ReceivePaused() const { return paused_.load(std::memory_order_acquire); }

  // Frames and queues one message for sending. False, with nothing sent,
  // while not connected, and when the client's unsent frames would pass
  // SocketSettings::maxSendQueueBytes (logged once per connection). A body
  // the frame cannot carry throws SocketException.
  bool SendMessage(HS head, MS message);

  // The receive path: appends a chunk and queues every whole frame in it;
  // answers whether the transport should go on reading. A malformed frame
  // throws SocketException (the transport then closes the connection).
  // Chunks that arrive while not connected are dropped.
  bool OnReceive(std::span<const std::uint8_t> bytes);

  void PushMessage(SocketStatus status, HR head, MR message) {
    MessageInfo info{status, std::move(head), std::move(message)};
    const size_t size = QueuedSize(info);
    std::lock_guard lock(messagesMutex_);
    messages_.push_back(std::move(info));
    queuedBytes_ += size;
    if (queuedBytes_ > maxQueuedBytes_) paused_.store(true, std::memory_order_release);
  }

  // Bytes kept for an incomplete frame (tests; receive context or idle only).
  size_t BufferedLength() const { return memStream_.Length(); }
  const SocketType* LastSocketType() const { return conntectType_ ? &*conntectType_ : nullptr; }
  ISocketProtocol* Transport() const { return client_.get(); }

 protected:
  const ISocketHeadReader<HR>* SocketHeadReader = nullptr;
  const ISocketHeadWriter<HS>* SocketHeadWriter = nullptr;
  const IDecoder<MR>* MessageDecoder = nullptr;
  const IEncoder<MS>* MessageEncoder = nullptr;

 private:
  // Queues every whole frame from the reader's position; leaves the position
  // at the start of the first incomplete frame.
  void ParserMessages(ByteReader& reader);

  static size_t QueuedSize(const MessageInfo& info) {
    if constexpr (requires { info.Message.size(); })
      return info.Message.size() + EntryOverhead;
    else
      return sizeof(MR) + EntryOverhead;
  }
  // Accounts for `bytes` taken out; true when reading should resume.
  bool TakenLocked(size_t bytes) {
    queuedBytes_ -= std::min(bytes, queuedBytes_);
    if (!paused_.load(std::memory_order_relaxed) || queuedBytes_ > maxQueuedBytes_ / 2)
      return false;
    paused_.store(false, std::memory_order_release);
    return true;
  }
  void ResumeTransport() {
    if (client_) client_->ResumeReceive();
  }

  std::string name_;
  NetworkService& network_;
  std::unique_ptr<ISocketProtocol> client_;
  ReceiveBuffer memStream_;
  mutable std::mutex messagesMutex_;
  std::deque<MessageInfo> messages_;
  size_t queuedBytes_ = 0;  // under messagesMutex_
  const size_t maxQueuedBytes_;
  std::atomic<bool> paused_{false};  // written under messagesMutex_
  bool sendRefusedLogged_ = false;   // frame thread; once per connection
  std::atomic<bool> isConnecting_{false};
  std::atomic<bool> receiving_{false};  // the current transport has opened and not ended
  std::optional<SocketType> conntectType_;
  std::string conntectServer_;
  int connectPort_ = 0;
};

// The settings of the connections a client makes (network_service.h is kept
// out of this header).
const SocketSettings& NetworkSettings(NetworkService& network);

inline const gh::Logger& SocketLog() {
  static const gh::Logger logger("Socket");
  return logger;
}

template <class HS, class HR, class MS, class MR>
SocketClient<HS, HR, MS, MR>::SocketClient(std::string name, NetworkService& network)
    : name_(std::move(name)),
      network_(network),
      maxQueuedBytes_(NetworkSettings(network).maxQueuedBytes) {}

template <class HS, class HR, class MS, class MR>
void SocketClient<HS, HR, MS, MR>::Connect(SocketType socketType, std::string server, int port) {
  Disconnect();
  {
    // A new transport reads from the start; what is queued still counts.
    std::lock_guard lock(messagesMutex_);
    paused_ = false;
  }
  sendRefusedLogged_ = false;
  conntectType_ = socketType;
  conntectServer_ = std::move(server);
  connectPort_ = port;
  isConnecting_ = true;
  client_ = socketType.create(network_);
  SocketCallbacks callbacks;
  callbacks.OnConnect = [this] {
    isConnecting_ = false;
    // A partial frame of an earlier connection must not precede this one's bytes.
    memStream_.Clear();
    receiving_ = true;
    PushMessage(SocketStatus::Connected, HR{}, MR{});
  };
  callbacks.OnDisconnect = [this] {
    receiving_ = false;
    PushMessage(SocketStatus::Disconnected, HR{}, MR{});
  };
  callbacks.OnReceiveMessage = [this](std::span<const std::uint8_t> chunk) {
    return OnReceive(chunk);
  };
  client_->SetCallbacks(std::move(callbacks));
  client_->Connect(conntectServer_, connectPort_);
}

template <class HS, class HR, class MS, class MR>
void SocketClient<HS, HR, MS, MR>::Reconnect() {
  if (IsConnected() && isConnecting_) throw std::runtime_error("Socket is isConnecting");
  if (!conntectType_) {
    SocketLog().Warning("Socket {0} cannot reconnect: it has never connected", name_);
    return;
  }
  Connect(*conntectType_, conntectServer_, connectPort_);
}

template <class HS, class HR, class MS, class MR>
void SocketClient<HS, HR, MS, MR>::Disconnect() {
  isConnecting_ = false;
  if (!client_) return;
  // The transport reports the end of an open connection here, on this thread,
  // and calls nothing after it returns.
  auto transport = std::move(client_);
  transport->Disconnect();
  receiving_ = false;
}

template <class HS, class HR, class MS, class MR>
bool SocketClient<HS, HR, MS, MR>::SendMessage(HS head, MS message) {
  if (!IsConnected()) return false;
  Bytes body = MessageEncoder->Encode(std::move(message));
  Bytes frame;
  frame.reserve(body.size() + 4);
  ByteWriter writer(frame);
  SocketHeadWriter->Write(writer, head, static_cast<int>(std::min<size_t>(body.size(), INT32_MAX)));
  writer.WriteBytes(body);
  switch (client_->SendMessage(std::move(frame))) {
    case SendResult::Queued:
      return true;
    case SendResult::QueueFull:
      if (!sendRefusedLogged_) {
        sendRefusedLogged_ = true;
        SocketLog().Warning(
            "Socket {0}: the server is not taking frames ({1} bytes unsent at most); sends are "
            "refused while the queue is full",
            name_, NetworkSettings(network_).maxSendQueueBytes);
      }
      return false;
    case SendResult::NotConnected:
      return false;
  }
  return false;
}

template <class HS, class HR, class MS, class MR>
bool SocketClient<HS, HR, MS, MR>::OnReceive(std::span<const std::uint8_t> bytes) {
  if (!receiving_.load(std::memory_order_acquire) || !memStream_.IsOpen()) return true;
  try {
    if (memStream_.Empty()) {
      // Nothing pending: parse the chunk where it lies and keep only its tail.
      ByteReader reader(bytes);
      ParserMessages(reader);
      memStream_.Append(bytes.subspan(reader.Position()));
    } else {
      memStream_.Append(bytes);
      ByteReader reader(memStream_.Contents());
      ParserMessages(reader);
      memStream_.Consume(reader.Position());
    }
  } catch (...) {
    // The stream cannot be trusted past a malformed frame.
    memStream_.Clear();
    throw;
  }
  return !paused_.load(std::memory_order_acquire);
}

template <class HS, class HR, class MS, class MR>
void SocketClient<HS, HR, MS, MR>::ParserMessages(ByteReader& reader) {
  const size_t total = reader.Length();
  for (;;) {
    const size_t start = reader.Position();
    HR head{};
    int readLen = 0;
    int headLen = SocketHeadReader->Read(reader, head, readLen);
    if (headLen <= 0) return;
    if (readLen < 0) {
      throw SocketException("Malformed frame: length field " + std::to_string(readLen + 2) +
                            " is shorter than the message id");
    }
    if (total - reader.Position() < static_cast<size_t>(readLen)) {
      reader.Seek(start);
      return;
    }
    auto body = reader.ReadBytes(static_cast<size_t>(readLen));
    PushMessage(SocketStatus::Message, head,
                MessageDecoder->Decode(Bytes(body.begin(), body.end())));
  }
}

}  // namespace Game
