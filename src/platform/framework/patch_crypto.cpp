/*
 * Computes SHA-256 digests and checks Ed25519 signatures through OpenSSL. Sha256 is the streaming
 * core of both Sha256Hex and Sha256FileHex: any number of Update calls, then one FinishHex. Keys
 * and signatures arrive as hex and pass FromHex, which fixes their length, before OpenSSL sees
 * them. The OpenSSL objects sit in unique_ptrs with their own deleters, so early returns free
 * them.
 */
#include "platform/framework/patch_crypto.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include <openssl/evp.h>

namespace gh::patch {
namespace {

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null both for malformed hex and for a key OpenSSL refuses; CheckEd25519PublicKey tells the two
// apart.
PkeyPtr PublicKey(std::string_view hex) {
  auto raw = FromHex(hex, kPublicKeySize);
  if (!raw) return nullptr;
  return PkeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
}

}  // namespace

struct Sha256::Context {
  MdCtxPtr ctx{EVP_MD_CTX_new()};
};

// Throws when the digest cannot be set up, so the other methods need not check the context.
Sha256::Sha256() : context_(std::make_unique<Context>()) {
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

// Defined here because Context is incomplete in the header, where unique_ptr could not delete it.
Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::uint8_t> data) {
  if (!data.empty()) EVP_DigestUpdate(context_->ctx.get(), data.data(), data.size());
}

std::string Sha256::FinishHex() {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The buffer has room for the largest digest; length says how much was written, 32 bytes for
  // SHA-256.
  EVP_DigestFinal_ex(context_->ctx.get(), digest.data(), &length);
  return ToHex(std::span(digest.data(), length));
}

std::string Sha256Hex(std::span<const std::uint8_t> data) {
  Sha256 sha;
  sha.Update(data);
  return sha.FinishHex();
}

std::optional<std::string> Sha256FileHex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    // The last read comes up short and ends the loop, but gcount still covers its bytes: a file of
    // 100000 bytes gives chunks of 65536 and 34464.
    sha.Update(std::span(chunk.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Tells a read error from the normal end of the file, which also stops the loop.
  if (in.bad()) return std::nullopt;
  return sha.FinishHex();
}

std::string ToHex(std::span<const std::uint8_t> data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(data.size() * 2);
  for (std::uint8_t byte : data) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

std::optional<Bytes> FromHex(std::string_view text, std::size_t size) {
  // The exact length check also keeps the indexing below within the text.
  if (text.size() != size * 2) return std::nullopt;
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "2f" gives 2 * 16 + 15 = 47.
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return bytes;
}

// An empty result means the key is usable; a string is the reason it is not.
std::optional<std::string> CheckEd25519PublicKey(std::string_view publicKeyHex) {
  if (!FromHex(publicKeyHex, kPublicKeySize)) return "an Ed25519 public key is 64 hex digits";
  if (!PublicKey(publicKeyHex)) return "not an Ed25519 public key";
  return std::nullopt;
}

bool VerifyEd25519(std::string_view publicKeyHex, std::span<const std::uint8_t> message,
                   std::string_view signatureHex) {
  PkeyPtr key = PublicKey(publicKeyHex);
  auto signature = FromHex(signatureHex, kSignatureSize);
  if (!key || !signature) return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing, which is also why the message is
  // passed whole in one call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // Only 1 means a match; a mismatch gives 0 and errors may be negative.
  return EVP_DigestVerify(ctx.get(), signature->data(), signature->size(), message.data(),
                          message.size()) == 1;
}

}  // namespace gh::patch
