// Memory streams and the binary reader and writer: byte layouts in both
// orders, length prefixes, and reads that run out of bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/binary_reader.h"
#include "platform/system/binary_writer.h"

namespace gh {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes Written(T value, ByteOrder order) {
  // The writer makes its own stream here; the bytes are returned by value, so they outlive it.
  BinaryWriter w(order);
  w.Write<T>(value);
  return w.stream()->bytes();
}

template <class T>
T ReadBack(const Bytes& bytes, ByteOrder order) {
  BinaryReader r(bytes, order);
  T value = r.Read<T>();
  // Nothing left over shows that the read took exactly the value's width.
  EXPECT_EQ(r.stream()->Remaining(), 0);
  return value;
}

// One expected layout serves both orders, since big-endian is the same bytes reversed: 0x0102 is
// {02, 01} little and {01, 02} big.
template <class T>
void ExpectLayout(T value, const Bytes& little) {
  SCOPED_TRACE(testing::PrintToString(value));
  const Bytes big(little.rbegin(), little.rend());
  EXPECT_EQ(Written(value, ByteOrder::Little), little);
  EXPECT_EQ(Written(value, ByteOrder::Big), big);
  EXPECT_EQ(ReadBack<T>(little, ByteOrder::Little), value);
  EXPECT_EQ(ReadBack<T>(big, ByteOrder::Big), value);
}

TEST(BinaryIo, NumbersInBothByteOrders) {
  ExpectLayout<std::uint8_t>(0xAB, {0xAB});
  ExpectLayout<std::int8_t>(-2, {0xFE});
  ExpectLayout<std::uint16_t>(0x0102, {0x02, 0x01});
  ExpectLayout<std::int16_t>(-32768, {0x00, 0x80});
  ExpectLayout<std::int32_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF});
  ExpectLayout<std::uint32_t>(0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE});
  ExpectLayout<std::int64_t>(std::numeric_limits<std::int64_t>::min(), {0, 0, 0, 0, 0, 0, 0, 0x80});
  ExpectLayout<std::uint64_t>(0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1});
  ExpectLayout<float>(1.0f, {0x00, 0x00, 0x80, 0x3F});
  ExpectLayout<double>(-0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF});
}

TEST(BinaryIo, StringsWithTheirLengthPrefixes) {
  struct Case {
    size_t length;
    // Seven bits per byte, lowest first, with the high bit set while more follow. 300 is 2 * 128 +
    // 44, so 44 with the high bit gives 0xAC and then comes 0x02.
    Bytes prefix;  // 7-bit encoded
  };
  for (const Case& c : {Case{0, {0x00}}, Case{127, {0x7F}}, Case{128, {0x80, 0x01}},
                        Case{300, {0xAC, 0x02}}, Case{16384, {0x80, 0x80, 0x01}}}) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    BinaryWriter w;
    w.WriteString(text);
    const Bytes& bytes = w.stream()->bytes();
    // Asserted because the next line slices off the prefix by its length.
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    BinaryReader r(bytes);
    EXPECT_EQ(r.ReadString(), text);
  }

  BinaryWriter w(ByteOrder::Big);
  w.WriteString16("lobby");
  // The explicit length keeps the zero inside the text; from the literal alone the string would
  // end at "a".
  w.WriteString32(std::string("a\0b", 3));
  EXPECT_EQ(w.stream()->bytes(), (Bytes{0, 5, 'l', 'o', 'b', 'b', 'y', 0, 0, 0, 3, 'a', 0, 'b'}));
  // Writing left the shared position at 14, the end, where the reader would find nothing.
  w.stream()->SetPosition(0);  // the reader shares the writer's stream
  BinaryReader r(w.stream(), ByteOrder::Big);
  EXPECT_EQ(r.ReadString16(), "lobby");
  EXPECT_EQ(r.ReadString32(), std::string("a\0b", 3));
  // One more than 65535, the largest length that fits in 16 bits.
  EXPECT_THROW(w.WriteString16(std::string(65536, 'x')), std::length_error);
}

// A partial value at the end stays unread: a decoder can wait for the rest.
TEST(BinaryIo, ReadsPastTheEndThrowAndConsumeNothing) {
  struct Case {
    const char* what;
    Bytes bytes;
    void (*read)(BinaryReader&);
  };
  const std::vector<Case> cases = {
      {"int32 of 3 bytes", {1, 2, 3}, [](BinaryReader& r) { r.Read<std::int32_t>(); }},
      {"double of 7 bytes", {1, 2, 3, 4, 5, 6, 7}, [](BinaryReader& r) { r.Read<double>(); }},
      {"string16 longer than its bytes",
       {0, 4, 'a', 'b'},
       [](BinaryReader& r) { r.ReadString16(); }},
      {"string32 prefix cut", {0, 0}, [](BinaryReader& r) { r.ReadString32(); }},
      {"7-bit length cut", {0x80}, [](BinaryReader& r) { r.ReadString(); }},
      {"7-bit length past the end", {0x05, 'a'}, [](BinaryReader& r) { r.ReadString(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Big-endian makes {0, 4, 'a', 'b'} a length of 4 with two bytes present. The prefix has been
    // read by the time the shortage shows, so the position must be put back to 0, not merely left.
    BinaryReader r(c.bytes, ByteOrder::Big);
    EXPECT_THROW(c.read(r), EndOfStream);
    EXPECT_EQ(r.stream()->position(), 0);
  }
  // Five length bytes with more than 32 bits are corrupt, not short.
  BinaryReader corrupt(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
  // Four bytes carry 28 bits, which leaves 4 for the fifth; 0x7F brings seven. More input could
  // not repair that, so the error differs from running out of bytes.
  EXPECT_THROW(corrupt.ReadString(), std::runtime_error);
  EXPECT_EQ(corrupt.stream()->position(), 0);
  // ReadBytes gives what there is.
  BinaryReader r(Bytes{1, 2});
  EXPECT_EQ(r.ReadBytes(5), (Bytes{1, 2}));
  EXPECT_THROW(BinaryReader(std::shared_ptr<MemoryStream>()), std::invalid_argument);
}

TEST(MemoryStreamTest, PositionsSeeksAndGaps) {
  MemoryStream s(Bytes{1, 2, 3});
  EXPECT_EQ(s.Seek(-1, SeekOrigin::End), 2);
  EXPECT_EQ(s.ReadByte(), 3);
  // At the end ReadByte returns -1, unlike the typed reads of BinaryReader, which throw.
  EXPECT_EQ(s.ReadByte(), -1);
  EXPECT_EQ(s.Seek(2, SeekOrigin::Current), 5);  // beyond the end: allowed
  s.WriteByte(9);                                // fills the gap with zeros
  EXPECT_EQ(s.bytes(), (Bytes{1, 2, 3, 0, 0, 9}));
  // The position is 6, so this would lead to -1; the refused seek leaves it where it was.
  EXPECT_THROW(s.Seek(-7, SeekOrigin::Current), std::out_of_range);
  EXPECT_EQ(s.position(), 6);
  // The cut leaves the position at 6, beyond the new end. Remaining must then be 0, not -4, and a
  // read gives nothing.
  s.SetLength(2);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_TRUE(s.Read(4).empty());
  // Far positions are refused instead of allocating for them.
  EXPECT_THROW(s.SetPosition(MemoryStream::kMaxLength + 1), std::out_of_range);
  s.SetPosition(MemoryStream::kMaxLength);
  // The limit itself is a valid position, but a byte written there would make the stream one
  // longer than allowed. The failed write must not fill the gap either, so the length stays 2.
  EXPECT_THROW(s.WriteByte(1), std::length_error);
  EXPECT_EQ(s.length(), 2);
}

}  // namespace
}  // namespace gh
