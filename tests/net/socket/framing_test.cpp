// Frame heads on the wire and the receive path of a client, fed chunk by
// chunk through the in-process transport.
#include <gtest/gtest.h>

#include "net/socket/direct_socket.h"
#include "net/socket/network_service.h"
#include "net/socket/socket_head.h"
#include "net/socket/socket_test_util.h"

namespace Game::test {
namespace {

// Each case gives the head, the body and the bytes expected on the wire. The length field counts
// the two head bytes plus the body, big-endian: a 300-byte body gives 302, which is 0x01 0x2E.
TEST(SocketHeadWriter, WritesTheWireForms) {
  struct Case {
    std::int16_t head;
    Bytes body;
    Bytes wire;
  };
  const Case cases[] = {
      {1, B("AB"), B({0x00, 0x04, 0x00, 0x01, 0x41, 0x42})},
      {0, B("AB"), B({0x00, 0x00, 0x41, 0x42})},  // head 0: no length field
      {0, {}, B({0x00, 0x00})},
      {-1, {}, B({0x00, 0x02, 0xFF, 0xFF})},
      {0x1234, Bytes(300, 7), Concat({B({0x01, 0x2E, 0x12, 0x34}), Bytes(300, 7)})},
  };
  for (const auto& c : cases) {
    Bytes out;
    ByteWriter writer(out);
    // Write emits only the frame head and needs the body size for the length field. The caller
    // appends the body itself, so the two calls must stay in this order.
    SocketShortHeadWriter::Instance().Write(writer, c.head, static_cast<int>(c.body.size()));
    writer.WriteBytes(c.body);
    EXPECT_EQ(out, c.wire) << "head " << c.head;
  }
}

// The length field has 16 bits and includes the two head bytes, so the largest body is 65535 - 2 =
// 65533, written as 0xFF 0xFF.
TEST(SocketHeadWriter, RefusesBodiesLongerThanAFrameCarries) {
  Bytes out;
  ByteWriter writer(out);
  EXPECT_NO_THROW(SocketShortHeadWriter::Instance().Write(writer, 1, MaxBodyLength));
  EXPECT_EQ(out, B({0xFF, 0xFF, 0x00, 0x01}));
  out.clear();
  EXPECT_THROW(SocketShortHeadWriter::Instance().Write(writer, 1, MaxBodyLength + 1),
               SocketException);
  // The size check comes before the first byte is written, so a refused frame leaves nothing
  // half-written in the output.
  EXPECT_TRUE(out.empty());
}

// readLen is the length field minus the two head bytes, so 4 gives 2 and 1 gives -1. With fewer
// than four bytes the reader consumes nothing, and the caller can retry once more have arrived.
TEST(SocketHeadReader, ReadsHeadsAndWaitsForWholeOnes) {
  struct Case {
    Bytes bytes;
    int consumed;
    std::int16_t head;
    int readLen;
  };
  const Case cases[] = {
      {B({0x00, 0x04, 0x00, 0x01}), 4, 1, 2},
      {B({0x00, 0x02, 0xFF, 0xFF}), 4, -1, 0},
      {B({0x00, 0x02, 0x80, 0x01}), 4, -32767, 0},
      {B({0xFF, 0xFF, 0x00, 0x05}), 4, 5, 65533},
      {B({0x00, 0x01, 0x00, 0x05}), 4, 5, -1},  // malformed: the caller refuses it
      {B({0x00, 0x04, 0x00}), 0, 0, 0},
      {{}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ByteReader reader(c.bytes);
    // Starting at 99 shows that Read sets both outputs even when it consumes nothing: the
    // incomplete cases expect 0, not the old value.
    std::int16_t head = 99;
    int readLen = 99;
    EXPECT_EQ(SocketShortHeadReader::Instance().Read(reader, head, readLen), c.consumed);
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(readLen, c.readLen);
    EXPECT_EQ(reader.Position(), static_cast<size_t>(c.consumed));
  }
}

// Comparing buffer addresses, not contents, is what proves the codec moves the array. A copy would
// have equal bytes at another address.
TEST(ByteCodec, PassesTheArrayThroughWithoutCopying) {
  Bytes body = Pattern(1000);
  const auto* data = body.data();
  Bytes encoded = ByteEncoder::Default().Encode(std::move(body));
  EXPECT_EQ(encoded.data(), data);
  Bytes decoded = ByteDecoder::Default().Decode(std::move(encoded));
  EXPECT_EQ(decoded.data(), data);
}

// A client connected through the in-process transport.
class ReceivePath : public ::testing::Test {
 protected:
  void SetUp() override {
    client.Init();
    client.Connect(DirectSocket::Type(), "direct", 0);
    // Taking the Connected entry here leaves the queue empty, so the tests below see only entries
    // they caused. The in-process transport connects within the call, hence the zero wait.
    ASSERT_EQ(Statuses(DrainQuiet(client, 0ms)), std::vector{SocketStatus::Connected});
  }
  // Looked up on every call because a new Connect can replace the transport. It must only be used
  // while the client has one, since the result is dereferenced.
  DirectSocket& Transport() { return *dynamic_cast<DirectSocket*>(client.Transport()); }
  bool Feed(const Bytes& chunk) { return Transport().Feed(chunk); }
  std::vector<Entry> Take() { return DrainQuiet(client, 0ms); }

  // Declared before the client, which is constructed with it, so it also outlives the client on
  // destruction.
  NetworkService network;
  GameSocketClient client{"Game", network};
};

void ExpectMessages(const std::vector<Entry>& entries,
                    const std::vector<std::pair<std::int16_t, Bytes>>& expected) {
  // A size mismatch returns from this helper before the loop can index past either list. The
  // calling test still carries on.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Status, SocketStatus::Message) << i;
    EXPECT_EQ(entries[i].Head, expected[i].first) << i;
    EXPECT_EQ(entries[i].Message, expected[i].second) << i;
  }
}

TEST_F(ReceivePath, ThreeFramesInOneChunkQueueInWireOrder) {
  ASSERT_TRUE(Feed(Concat({Frame(5, B("five")), Frame(-3, {}), Frame(7, Pattern(600))})));
  ExpectMessages(Take(), {{5, B("five")}, {-3, {}}, {7, Pattern(600)}});
  EXPECT_EQ(client.BufferedLength(), 0u);
}

TEST_F(ReceivePath, SplitAtEveryBytePositionGivesTheSameFrames) {
  const Bytes wire = Concat({Frame(1, B("ab")), Frame(2, {}), Frame(300, Pattern(9))});
  // Four bytes of length and head plus the body: 2 + 4 = 6, then 4 more to 10, then 9 + 4 more to
  // 23.
  const size_t ends[] = {6, 10, 23};  // where each frame ends
  for (size_t split = 1; split < wire.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    ASSERT_TRUE(Feed(Bytes(wire.begin(), wire.begin() + static_cast<long>(split))));
    size_t whole = 0;
    // Counts the frames that are complete at this split. At split 12 the frames ending at 6 and 10
    // are whole, so two are queued and 12 - 10 = 2 bytes stay buffered.
    for (size_t end : ends) whole += end <= split ? 1 : 0;
    EXPECT_EQ(client.QueuedCount(), whole);
    // The head of an incomplete frame stays in the buffer with the part of its body.
    size_t lastEnd = whole == 0 ? 0 : ends[whole - 1];
    EXPECT_EQ(client.BufferedLength(), split - lastEnd);
    ASSERT_TRUE(Feed(Bytes(wire.begin() + static_cast<long>(split), wire.end())));
    ExpectMessages(Take(), {{1, B("ab")}, {2, {}}, {300, Pattern(9)}});
    EXPECT_EQ(client.BufferedLength(), 0u);
  }
}

TEST_F(ReceivePath, OneByteAtATimeJoinsALargeFrame) {
  const Bytes body = Pattern(MaxBodyLength);
  const Bytes wire = Frame(9, body);
  // Feeds all but the last byte. The frame is 65533 + 4 = 65537 bytes, so 65536 must pile up with
  // nothing queued until the final byte completes it.
  for (size_t i = 0; i + 1 < wire.size(); ++i) ASSERT_TRUE(Feed(Bytes{wire[i]}));
  EXPECT_EQ(client.QueuedCount(), 0u);
  EXPECT_EQ(client.BufferedLength(), wire.size() - 1);
  ASSERT_TRUE(Feed(Bytes{wire.back()}));
  ExpectMessages(Take(), {{9, body}});
}

TEST_F(ReceivePath, LengthFieldOfTwoIsAnEmptyBody) {
  ASSERT_TRUE(Feed(B({0x00, 0x02, 0x00, 0x2A})));
  ExpectMessages(Take(), {{42, {}}});
}

// Lengths 0 and 1 cannot even cover the two head bytes, so no frame boundary can be found after
// them. The client drops the connection and the buffer instead of trying to resume.
TEST_F(ReceivePath, MalformedLengthClosesTheConnection) {
  for (int length : {0, 1}) {
    SCOPED_TRACE("length " + std::to_string(length));
    // A good frame before the bad one is still delivered.
    EXPECT_FALSE(Feed(Concat({Frame(1, B("ok")), B({0x00, length, 0x00, 0x01, 0x55})})));
    auto entries = Take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Head, 1);
    EXPECT_EQ(entries[1].Status, SocketStatus::Disconnected);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.BufferedLength(), 0u);
    // Reconnect for the next case.
    client.Disconnect();
    client.Connect(DirectSocket::Type(), "direct", 0);
    // Only Connected is expected: the drop already queued its Disconnected entry, and the explicit
    // Disconnect must not add a second one.
    ASSERT_EQ(Statuses(Take()), std::vector{SocketStatus::Connected});
  }
}

TEST_F(ReceivePath, ChunksAfterDisconnectChangeNothing) {
  ASSERT_TRUE(Feed(B({0x00, 0x06})));
  client.Disconnect();
  ASSERT_EQ(Statuses(Take()), std::vector{SocketStatus::Disconnected});
  // Read after Disconnect and only compared later, so the test does not depend on whether
  // Disconnect itself empties the buffer.
  const size_t buffered = client.BufferedLength();
  // Calls the receive callback directly, standing in for a chunk that arrives after the client has
  // disconnected.
  client.OnReceive(Frame(3, B("late")));
  EXPECT_EQ(client.QueuedCount(), 0u);
  EXPECT_EQ(client.BufferedLength(), buffered);
}

TEST_F(ReceivePath, ANewConnectionStartsWithAnEmptyBuffer) {
  // The first connection drops in the middle of a frame.
  ASSERT_TRUE(Feed(Bytes{0x00, 0x10, 0x00, 0x01, 0xAA}));
  // The length 0x10 announces 14 body bytes and only one came. If those 5 bytes survived, the 9
  // bytes of the next frame would be taken as more of the old body and no message would appear.
  Transport().Close();
  client.Connect(DirectSocket::Type(), "direct", 0);
  EXPECT_EQ(Statuses(Take()), (std::vector{SocketStatus::Disconnected, SocketStatus::Connected}));
  ASSERT_TRUE(Feed(Frame(2, B("fresh"))));
  ExpectMessages(Take(), {{2, B("fresh")}});
}

TEST_F(ReceivePath, SendingFramesTheBodyAndRefusesOversizedOnes) {
  client.SendMessage(1, B("AB"));
  client.SendMessage(0, B("AB"));
  client.SendMessage(0, {});
  client.SendMessage(2, Pattern(MaxBodyLength));
  // The client throws to its caller, and the four entries checked below show that nothing of the
  // refused frame reached the transport.
  EXPECT_THROW(client.SendMessage(3, Pattern(MaxBodyLength + 1)), SocketException);
  const auto& sent = Transport().Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], B({0x00, 0x04, 0x00, 0x01, 0x41, 0x42}));
  EXPECT_EQ(sent[1], B({0x00, 0x00, 0x41, 0x42}));
  EXPECT_EQ(sent[2], B({0x00, 0x00}));
  EXPECT_EQ(sent[3], Frame(2, Pattern(MaxBodyLength)));
}

TEST(SocketClientIdle, DoesNothingBeforeConnect) {
  NetworkService network;
  GameSocketClient client("Game", network);
  client.Init();
  client.SendMessage(1, B("x"));  // no transport: nothing, no error
  EXPECT_FALSE(client.NextMessage().has_value());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.IsConnecting());
  EXPECT_FALSE(client.IsDisconnted());
  client.Reconnect();  // never connected: nothing to reconnect to
  EXPECT_EQ(client.Transport(), nullptr);
}

TEST_F(ReceivePath, PurgeDiscardsQueuedEntries) {
  ASSERT_TRUE(Feed(Concat({Frame(1, {}), Frame(2, {})})));
  // Purge goes further than Disconnect: it drops entries not yet taken and leaves the client
  // uninitialised.
  client.Purge();
  EXPECT_FALSE(client.NextMessage().has_value());
  EXPECT_FALSE(client.IsInited());
}

TEST_F(ReceivePath, DisconnectQueuesOneEntryAndClearsEveryState) {
  client.Disconnect();
  EXPECT_EQ(Statuses(Take()), std::vector{SocketStatus::Disconnected});
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.IsConnecting());
  EXPECT_FALSE(client.IsDisconnted());
  // A second Disconnect finds nothing to end, so it must not queue another entry.
  client.Disconnect();
  EXPECT_TRUE(Take().empty());
}

TEST_F(ReceivePath, ReconnectUsesTheLastServer) {
  // Reconnect takes no address and reuses the type and server of the last Connect. The old
  // connection's end is queued before the new start.
  client.Reconnect();
  EXPECT_EQ(Statuses(Take()), (std::vector{SocketStatus::Disconnected, SocketStatus::Connected}));
  ASSERT_NE(client.LastSocketType(), nullptr);
  EXPECT_EQ(*client.LastSocketType(), DirectSocket::Type());
}

}  // namespace
}  // namespace Game::test
