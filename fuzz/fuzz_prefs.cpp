// Stored preference values are outside input: whatever bytes a store holds
// must decode to a value or to a CryptoError, never crash; deciphering and
// enciphering are inverse on whole blocks.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/prefs/crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gh::crypto;
  static const AesCbcZeroPadding aes(AsBytes("gamehost-development-prefs-key!!"),
                                     AsBytes("gamehost-dev-iv!"));
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Bytes cipher = Base64Decode(text);
    Bytes plain = aes.Decrypt(cipher);
    if (aes.Encrypt(plain) != cipher) __builtin_trap();
  } catch (const CryptoError&) {
  }
  Bytes raw(data, data + size);
  Bytes back = aes.Decrypt(aes.Encrypt(raw));
  if (back.size() < raw.size() || (size && std::memcmp(back.data(), raw.data(), size) != 0))
    __builtin_trap();
  return 0;
}
