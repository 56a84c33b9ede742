#pragma once
// Digests and signatures of patch updates, on OpenSSL 3 EVP: SHA-256 as
// lowercase hex, and Ed25519 signature checks against a raw 32-byte public
// key given as 64 hex digits. Only verification lives here: signing belongs
// to the tools that publish patches, never to the host that runs them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gh::patch {

using Bytes = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::uint8_t> data);
  // 64 lowercase hex digits; the object is spent afterwards.
  std::string FinishHex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string Sha256Hex(std::span<const std::uint8_t> data);
// The digest of a file's bytes; none when it cannot be read.
std::optional<std::string> Sha256FileHex(const std::filesystem::path& file);

std::string ToHex(std::span<const std::uint8_t> data);
// Exactly `size` bytes of hex digits (either case); none on anything else.
std::optional<Bytes> FromHex(std::string_view text, std::size_t size);

// Whether the hex public key (64 digits) is one Ed25519 key; the reason when not.
std::optional<std::string> CheckEd25519PublicKey(std::string_view publicKeyHex);
// True only when `signatureHex` (128 digits) is a valid Ed25519 signature of
// `message` under `publicKeyHex`. Malformed keys or signatures are false.
bool VerifyEd25519(std::string_view publicKeyHex, std::span<const std::uint8_t> message,
                   std::string_view signatureHex);

}  // namespace gh::patch
