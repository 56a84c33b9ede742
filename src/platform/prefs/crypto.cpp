/*
 * Wraps OpenSSL's EVP calls and turns their failures into CryptoError. Encrypt and Decrypt both go
 * through RunCipher, which works on whole blocks only, so Encrypt pads first and Decrypt checks
 * the length. The cipher object validates its key and IV once, in the constructor, and its other
 * methods rely on that.
 */
#include "platform/prefs/crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace gh::crypto {
namespace {

struct CipherCtxDeleter {
  // Frees the context on the throwing paths of RunCipher too.
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

const EVP_CIPHER* CipherForKey(size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      // The constructor turns this null into an exception, so Encrypt and Decrypt get a real
      // cipher.
      return nullptr;
  }
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// One pass of EVP over a whole buffer with padding switched off.
Bytes RunCipher(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv,
                std::span<const std::uint8_t> input, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("cannot create a cipher context");
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    throw CryptoError("cannot set up AES-CBC");
  // With padding off, the final call fails on a partial block, so the input must be a multiple of
  // 16 bytes.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // EVP may write up to one block more than it was given; the surplus is trimmed at the end.
  Bytes out(input.size() + AesCbcZeroPadding::BlockSize);
  int written = 0;
  // Empty input skips the update and yields an empty result.
  if (!input.empty() && EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                                         static_cast<int>(input.size())) != 1)
    throw CryptoError("AES-CBC failed");
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
    throw CryptoError("AES-CBC failed on the final block");
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

}  // namespace

std::string Md5Hex(std::span<const std::uint8_t> data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw CryptoError("MD5 failed");
  static constexpr char Hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x3a becomes "3a".
    text.push_back(Hex[digest[i] >> 4]);
    text.push_back(Hex[digest[i] & 0x0f]);
  }
  return text;
}

std::string Base64Encode(std::span<const std::uint8_t> data) {
  // The extra byte holds the NUL that EVP_EncodeBlock appends. Five bytes need 4 * 2 + 1 = 9, and
  // the returned length, 8, drops it.
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                               static_cast<int>(data.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

Bytes Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw CryptoError("invalid Base64 text: length is not a multiple of 4");
  size_t padding = 0;
  // The length check above guarantees at least 4 characters here, so size - 2 is valid.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // EVP_DecodeBlock skips surrounding whitespace, so strictness has to come from this check. It
  // also rejects "=" anywhere but in the counted padding.
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (!IsBase64Char(text[i])) throw CryptoError("invalid Base64 text: unexpected character");
  if (text.empty()) return {};
  Bytes out(text.size() / 4 * 3);
  int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) throw CryptoError("invalid Base64 text");
  // The decoder counts padding as zero bytes: "QUI=" reports 3, and taking off 1 leaves the 2 real
  // ones.
  out.resize(static_cast<size_t>(length) - padding);
  return out;
}

AesCbcZeroPadding::AesCbcZeroPadding(std::span<const std::uint8_t> key,
                                     std::span<const std::uint8_t> iv)
    : key_(key.begin(), key.end()), iv_(iv.begin(), iv.end()) {
  if (!CipherForKey(key_.size())) throw CryptoError("AES key must be 16, 24 or 32 bytes");
  if (iv_.size() != BlockSize) throw CryptoError("AES-CBC IV must be 16 bytes");
}

Bytes AesCbcZeroPadding::Encrypt(std::span<const std::uint8_t> plain) const {
  Bytes padded(plain.begin(), plain.end());
  // Rounds up to a block: 20 bytes become 32, while 16 stay 16.
  padded.resize((plain.size() + BlockSize - 1) / BlockSize * BlockSize, 0);
  return RunCipher(CipherForKey(key_.size()), key_, iv_, padded, true);
}

Bytes AesCbcZeroPadding::Decrypt(std::span<const std::uint8_t> cipher) const {
  if (cipher.size() % BlockSize != 0)
    throw CryptoError("ciphertext is not a whole number of 16-byte blocks");
  return RunCipher(CipherForKey(key_.size()), key_, iv_, cipher, false);
}

}  // namespace gh::crypto
