/*
 * Converts arithmetic values through an unsigned integer of the same width, so shifts alone decide
 * the byte order and the host's own order does not matter. FromBytes and ToBytes mirror each
 * other, and the array parameter's size ties the buffer to T.
 */
#pragma once
// Fixed-width numbers to and from bytes in either byte order.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gh {

enum class ByteOrder { Little, Big };

namespace detail {
// Only widths 1, 2, 4 and 8 are defined, so another size fails to compile.
template <size_t N>
struct UintOf;
template <>
struct UintOf<1> {
  using type = std::uint8_t;
};
template <>
struct UintOf<2> {
  using type = std::uint16_t;
};
template <>
struct UintOf<4> {
  using type = std::uint32_t;
};
template <>
struct UintOf<8> {
  using type = std::uint64_t;
};
}  // namespace detail

template <class T>
T FromBytes(const std::uint8_t (&bytes)[sizeof(T)], ByteOrder order) {
  static_assert(std::is_arithmetic_v<T>);
  using U = typename detail::UintOf<sizeof(T)>::type;
  U u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    // Bytes are taken most significant first: little-endian 34 12 (hex) reads index 1, then 0,
    // giving 0x1234.
    const size_t at = order == ByteOrder::Little ? sizeof(T) - 1 - i : i;
    u = static_cast<U>((u << 8) | bytes[at]);
  }
  return std::bit_cast<T>(u);
}

template <class T>
void ToBytes(T value, std::uint8_t (&bytes)[sizeof(T)], ByteOrder order) {
  static_assert(std::is_arithmetic_v<T>);
  using U = typename detail::UintOf<sizeof(T)>::type;
  U u = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    const size_t at = order == ByteOrder::Little ? i : sizeof(T) - 1 - i;
    bytes[at] = static_cast<std::uint8_t>(u & 0xFF);
    if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
  }
}

}  // namespace gh
