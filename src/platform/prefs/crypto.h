#pragma once
// Digests, ciphers and encodings on OpenSSL 3 EVP: MD5 as lowercase hex,
// standard Base64 (with padding, no line breaks) and AES-CBC with zero
// padding. The zero-padding form is what stored preference values use: the
// plaintext is filled with 0 bytes up to a whole block (nothing is added when
// it already is one), so an empty text gives an empty ciphertext and the
// reader strips trailing NUL bytes.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gh::crypto {

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// 32 lowercase hexadecimal digits of the MD5 digest.
std::string Md5Hex(std::span<const std::uint8_t> data);
inline std::string Md5Hex(std::string_view text) {
  return Md5Hex(AsBytes(text));
}

std::string Base64Encode(std::span<const std::uint8_t> data);
inline std::string Base64Encode(std::string_view text) {
  return Base64Encode(AsBytes(text));
}
// Strict standard alphabet with "=" padding to a multiple of 4 characters;
// throws CryptoError on anything else.
Bytes Base64Decode(std::string_view text);

// AES in CBC mode; the key's length (16, 24 or 32 bytes) picks AES-128, -192
// or -256, the IV is one 16-byte block.
class AesCbcZeroPadding {
 public:
  static constexpr size_t BlockSize = 16;

  // Throws CryptoError on a key or IV of the wrong length.
  AesCbcZeroPadding(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);

  Bytes Encrypt(std::span<const std::uint8_t> plain) const;
  // `cipher` must be a whole number of blocks (CryptoError otherwise). The
  // result keeps the padding; callers strip trailing zeros as their format says.
  Bytes Decrypt(std::span<const std::uint8_t> cipher) const;

 private:
  Bytes key_;
  Bytes iv_;
};

}  // namespace gh::crypto
