// Lua face of the standard library's collections and input/output classes:
// the string key/value pair ("System.Collections.Generic"), and the memory
// stream with its binary reader and writer ("System.IO"), so scripts decode
// and encode message bodies without taking bytes apart by hand.
//
//   local IO = System.IO
//   local r = IO.BinaryReader.New(body, IO.ByteOrder.BigEndian)   -- a Lua string of bytes
//   local kind, count = r:ReadUInt16(), r:ReadInt32()
//   local name = r:ReadString16()                 -- 16-bit length, then the bytes
//   local w = IO.BinaryWriter.New(IO.ByteOrder.BigEndian)
//   w:WriteUInt16(7); w:WriteString16("lobby"); w:WriteSingle(0.5)
//   Game.GameSocket.SendMessage(3, w.BaseStream:ToArray())
//
// A read past the end raises "Unable to read beyond the end of the stream."
// and leaves the position where the read began. 64-bit values are Lua
// numbers, exact up to 2^53.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lua/bind.h"
#include "platform/system/binary_reader.h"
#include "platform/system/binary_writer.h"
#include "platform/system/key_value_pair.h"
#include "platform/system/lua_system.h"
#include "platform/system/memory_stream.h"

namespace gh {
namespace {

using StreamPtr = std::shared_ptr<MemoryStream>;

template <class T>
auto Reader() {
  return [](BinaryReader& r) { return r.Read<T>(); };
}
template <class T>
auto Writer() {
  return [](BinaryWriter& w, T value) { w.Write<T>(value); };
}

}  // namespace

void RegisterSystemLua(lua::Binder& b) {
  b.Module("System.Collections.Generic")
      .Class<KeyValuePair>("KeyValuePair_string_string")
      .Constructor<std::string, std::string>()
      .Property("Key", &KeyValuePair::key)
      .Property("Value", &KeyValuePair::value);

  lua::ModuleBuilder io = b.Module("System.IO");
  io.Enum<SeekOrigin>(
      "SeekOrigin",
      {{"Begin", SeekOrigin::Begin}, {"Current", SeekOrigin::Current}, {"End", SeekOrigin::End}});
  io.Enum<ByteOrder>("ByteOrder",
                     {{"LittleEndian", ByteOrder::Little}, {"BigEndian", ByteOrder::Big}});
  io.Class<MemoryStream>("MemoryStream")
      .Constructor<>()
      .Constructor<Bytes>()
      .Property("Length", &MemoryStream::length)
      .Property("Position", &MemoryStream::position, &MemoryStream::SetPosition)
      .Property("Remaining", &MemoryStream::Remaining)
      .Function("Read", &MemoryStream::Read)
      .Function("ReadByte", &MemoryStream::ReadByte)
      .Function("Write",
                [](MemoryStream& s, std::span<const std::uint8_t> bytes) { s.Write(bytes); })
      .Function("WriteByte", &MemoryStream::WriteByte)
      .Function("Seek", &MemoryStream::Seek)
      .Function("SetLength", &MemoryStream::SetLength)
      .Function("ToArray", [](const MemoryStream& s) { return s.bytes(); });

  io.Class<BinaryReader>("BinaryReader")
      .Constructor<StreamPtr>()
      .Constructor<StreamPtr, ByteOrder>()
      .Constructor<Bytes>()
      .Constructor<Bytes, ByteOrder>()
      .Property("BaseStream", &BinaryReader::stream)
      .Property("ByteOrder", &BinaryReader::order, &BinaryReader::SetOrder)
      .Function("ReadBoolean", &BinaryReader::ReadBoolean)
      .Function("ReadByte", Reader<std::uint8_t>())
      .Function("ReadSByte", Reader<std::int8_t>())
      .Function("ReadInt16", Reader<std::int16_t>())
      .Function("ReadUInt16", Reader<std::uint16_t>())
      .Function("ReadInt32", Reader<std::int32_t>())
      .Function("ReadUInt32", Reader<std::uint32_t>())
      .Function("ReadInt64", Reader<std::int64_t>())
      .Function("ReadUInt64", Reader<std::uint64_t>())
      .Function("ReadSingle", Reader<float>())
      .Function("ReadDouble", Reader<double>())
      .Function("ReadBytes", &BinaryReader::ReadBytes)
      .Function("ReadString", &BinaryReader::ReadString)
      .Function("ReadString16", &BinaryReader::ReadString16)
      .Function("ReadString32", &BinaryReader::ReadString32);

  io.Class<BinaryWriter>("BinaryWriter")
      .Constructor<>()
      .Constructor<ByteOrder>()
      .Constructor<StreamPtr>()
      .Constructor<StreamPtr, ByteOrder>()
      .Property("BaseStream", &BinaryWriter::stream)
      .Property("ByteOrder", &BinaryWriter::order, &BinaryWriter::SetOrder)
      .Function("WriteBoolean", &BinaryWriter::WriteBoolean)
      .Function("WriteByte", Writer<std::uint8_t>())
      .Function("WriteSByte", Writer<std::int8_t>())
      .Function("WriteInt16", Writer<std::int16_t>())
      .Function("WriteUInt16", Writer<std::uint16_t>())
      .Function("WriteInt32", Writer<std::int32_t>())
      .Function("WriteUInt32", Writer<std::uint32_t>())
      .Function("WriteInt64", Writer<std::int64_t>())
      .Function("WriteUInt64", Writer<std::uint64_t>())
      .Function("WriteSingle", Writer<float>())
      .Function("WriteDouble", Writer<double>())
      .Function("WriteBytes",
                [](BinaryWriter& w, std::span<const std::uint8_t> bytes) { w.WriteBytes(bytes); })
      .Function("WriteString", &BinaryWriter::WriteString)
      .Function("WriteString16", &BinaryWriter::WriteString16)
      .Function("WriteString32", &BinaryWriter::WriteString32);
}

}  // namespace gh
