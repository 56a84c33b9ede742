/*
 * Keeps typed values as enciphered text under hashed names in a preference store supplied from
 * outside. Each typed setter makes a text and passes it to SetString; each typed getter sends its
 * default as text through GetString and parses what comes back. Store, settings and cipher share
 * one static state, which Configure must fill before the first use. Text that does not parse ends
 * as 0 or false in the getters, while unusable settings or a missing store throw gh::PrefsError.
 */
#include "util/player_prefs_encrypt.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/prefs/crypto.h"

namespace Game {
namespace {

namespace crypto = gh::crypto;

// Set once at start-up; main thread only.
struct PrefsState {
  // Null until Configure runs and again after Reset; Store() throws while it is null.
  gh::PreferenceStore* store = nullptr;
  PlayerPrefsEncrypt::Settings settings;
  std::optional<crypto::AesCbcZeroPadding> cipher;  // built on first use
};

// The state is created on the first call, so it does not depend on the order in which static
// objects of different files are initialised.
PrefsState& PrefsEncryption() {
  static PrefsState state;
  return state;
}

// Gives the full name used in error messages, for example "Prefs.sKEY".
std::string SettingName(std::string_view field) {
  return std::string(PlayerPrefsEncrypt::ConfigEntry) + "." + std::string(field);
}

// Checks the key first and then the IV, and reports the first problem met. The messages give the
// setting's name and at most a byte count, not its value.
crypto::AesCbcZeroPadding MakeCipher(const PlayerPrefsEncrypt::Settings& settings) {
  if (!settings.sKEY || settings.sKEY->empty())
    throw gh::PrefsError("encrypted preferences: the setting " + SettingName("sKEY") +
                         " is missing from the configuration or is not a text");
  size_t keyBytes = settings.sKEY->size();
  // AES takes keys of 128, 192 or 256 bits. Bytes are counted, not characters: 16 characters of
  // which one takes two bytes in UTF-8 make 17 and are refused.
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)
    throw gh::PrefsError("encrypted preferences: the setting " + SettingName("sKEY") +
                         " must be a text of 16, 24 or 32 bytes, not " + std::to_string(keyBytes));
  if (!settings.sIV || settings.sIV->empty())
    throw gh::PrefsError("encrypted preferences: the setting " + SettingName("sIV") +
                         " is missing from the configuration or is not a text");
  crypto::Bytes iv;
  // A decoding error is turned into a PrefsError so that it names the setting, like the other
  // configuration errors.
  try {
    iv = crypto::Base64Decode(*settings.sIV);
  } catch (const crypto::CryptoError&) {
    throw gh::PrefsError("encrypted preferences: the setting " + SettingName("sIV") +
                         " must be Base64 text of 16 bytes, and it is not Base64");
  }
  // CBC mixes the IV into the first block, so it must be exactly one block long; 16 bytes are 24
  // characters of Base64.
  if (iv.size() != crypto::AesCbcZeroPadding::BlockSize)
    throw gh::PrefsError("encrypted preferences: the setting " + SettingName("sIV") +
                         " must be Base64 text of 16 bytes, not " + std::to_string(iv.size()));
  // The key text is used byte for byte, whereas the IV has been decoded from Base64.
  return crypto::AesCbcZeroPadding(crypto::AsBytes(*settings.sKEY), iv);
}

// If MakeCipher throws, the cipher stays empty and the next call tries, and throws, again. The
// reference holds until Configure drops the cipher.
const crypto::AesCbcZeroPadding& Cipher() {
  auto& state = PrefsEncryption();
  if (!state.cipher) state.cipher.emplace(MakeCipher(state.settings));
  return *state.cipher;
}

// The store, after checking that the cipher settings are usable too, so a bad
// configuration shows on the first use of the preferences whatever it is.
gh::PreferenceStore& Store() {
  Cipher();
  auto* store = PrefsEncryption().store;
  if (!store) throw gh::PrefsError("encrypted preferences: no preference store is configured");
  return *store;
}

// Gives a view into the caller's text, empty when there is nothing but white space. For " 42\n"
// the first kept index is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view Space = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(Space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(Space) - first + 1);
}

// Folds ASCII letters alone and ignores the locale; bytes of multi-byte characters must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// from_chars stops at the first character it cannot use, so the end is compared too: "12abc" gives
// none instead of 12. Empty and overflowing texts also give none.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Drops a leading "+" the way the invariant number styles allow it.
std::string_view WithoutPlus(std::string_view text) {
  // from_chars accepts no plus sign, so "+5" becomes "5". "+-5" keeps its plus and then fails to
  // parse, instead of passing as -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

// Narrows without wrapping: 3000000000 gives none for a 32-bit signed type.
template <class T>
std::optional<T> InRange(std::optional<std::int64_t> value) {
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(*value);
}

// An unsigned source needs no lower check; 4294967296 gives none for a 32-bit unsigned type.
template <class T>
std::optional<T> InRange(std::optional<std::uint64_t> value) {
  if (!value || *value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(*value);
}

}  // namespace

PlayerPrefsEncrypt::Settings PlayerPrefsEncrypt::SettingsFrom(const gh::ConfigDataSet& config) {
  Settings settings;
  const nlohmann::json* entry = config.Find(ConfigEntry);
  if (!entry || !entry->is_object()) return settings;
  // An empty text is kept as it is here; MakeCipher refuses it later.
  auto text = [&](const char* field) -> std::optional<std::string> {
    auto it = entry->find(field);
    if (it == entry->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  settings.sKEY = text("sKEY");
  settings.sIV = text("sIV");
  return settings;
}

void PlayerPrefsEncrypt::Configure(gh::PreferenceStore* store, Settings settings) {
  auto& state = PrefsEncryption();
  state.store = store;
  state.settings = std::move(settings);
  // Without this, a cipher already built would go on using the previous settings.
  state.cipher.reset();
}

void PlayerPrefsEncrypt::Reset() {
  Configure(nullptr, {});
}

// Keys are hashed byte for byte, so "coins" and "Coins" are different entries.
std::string PlayerPrefsEncrypt::GetHash(std::string_view key) {
  return crypto::Md5Hex(key);
}

// Zero padding fills the text up to whole 16-byte blocks: "True" takes one block, which Base64
// turns into 24 characters.
std::string PlayerPrefsEncrypt::Encrypt(std::string_view rawString) {
  return crypto::Base64Encode(Cipher().Encrypt(crypto::AsBytes(rawString)));
}

std::string PlayerPrefsEncrypt::Decrypt(std::string_view encString) {
  // Zero padding leaves no record of the length, so all trailing zero bytes go; a text that itself
  // ended in them comes back without them.
  crypto::Bytes plain = Cipher().Decrypt(crypto::Base64Decode(encString));
  while (!plain.empty() && plain.back() == 0) plain.pop_back();
  return std::string(plain.begin(), plain.end());
}

void PlayerPrefsEncrypt::SetString(std::string_view key, std::string_view val) {
  auto& store = Store();
  store.SetString(GetHash(key), Encrypt(val));
}

std::string PlayerPrefsEncrypt::GetString(std::string_view key, std::string_view defaultValue) {
  std::optional<std::string> stored = Store().GetString(GetHash(key));
  // A stored text equal to the default is returned as it stands, without deciphering.
  if (!stored || *stored == defaultValue) return std::string(defaultValue);
  return Decrypt(*stored);
}

// Every typed setter stores plain decimal or word text, so GetString can read an entry written by
// SetInt.
void PlayerPrefsEncrypt::SetInt(std::string_view key, std::int32_t val) {
  SetString(key, std::to_string(val));
}
void PlayerPrefsEncrypt::SetUInt(std::string_view key, std::uint32_t val) {
  SetString(key, std::to_string(val));
}
void PlayerPrefsEncrypt::SetLong(std::string_view key, std::int64_t val) {
  SetString(key, std::to_string(val));
}
void PlayerPrefsEncrypt::SetULong(std::string_view key, std::uint64_t val) {
  SetString(key, std::to_string(val));
}
void PlayerPrefsEncrypt::SetFloat(std::string_view key, float val) {
  SetString(key, FormatFloat(val));
}
void PlayerPrefsEncrypt::SetBool(std::string_view key, bool val) {
  SetString(key, val ? "True" : "False");
}

// Parses at 64 bits and then narrows. The default is used for an absent key alone: 3000000000
// written by SetLong reads here as 0.
std::int32_t PlayerPrefsEncrypt::GetInt(std::string_view key, std::int32_t defaultValue) {
  return InRange<std::int32_t>(ParseSigned(GetString(key, std::to_string(defaultValue))))
      .value_or(0);
}
std::uint32_t PlayerPrefsEncrypt::GetUInt(std::string_view key, std::uint32_t defaultValue) {
  return InRange<std::uint32_t>(ParseUnsigned(GetString(key, std::to_string(defaultValue))))
      .value_or(0);
}
std::int64_t PlayerPrefsEncrypt::GetLong(std::string_view key, std::int64_t defaultValue) {
  return ParseSigned(GetString(key, std::to_string(defaultValue))).value_or(0);
}
std::uint64_t PlayerPrefsEncrypt::GetULong(std::string_view key, std::uint64_t defaultValue) {
  return ParseUnsigned(GetString(key, std::to_string(defaultValue))).value_or(0);
}
// FormatFloat writes enough digits to read back the same float, so a default survives the trip
// through text.
float PlayerPrefsEncrypt::GetFloat(std::string_view key, float defaultValue) {
  return ParseFloat(GetString(key, FormatFloat(defaultValue))).value_or(0.0f);
}
// A stored "1" is no boolean text and reads as false even when the default is true.
bool PlayerPrefsEncrypt::GetBool(std::string_view key, bool defaultValue) {
  return ParseBool(GetString(key, defaultValue ? "True" : "False")).value_or(false);
}

// The value is not deciphered, so an entry with an unreadable value still counts as present.
bool PlayerPrefsEncrypt::HasKey(std::string_view key) {
  return Store().HasKey(GetHash(key));
}
void PlayerPrefsEncrypt::DeleteKey(std::string_view key) {
  Store().DeleteKey(GetHash(key));
}
void PlayerPrefsEncrypt::DeleteAll() {
  Store().DeleteAll();
}
void PlayerPrefsEncrypt::Save() {
  Store().Save();
}

// to_chars gives the shortest text that reads back as the same float and ignores the locale. For
// 1e20 that is "1e+20", which the exponent step rewrites as "1E+20".
std::string PlayerPrefsEncrypt::FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // Exponent as "E+20" / "E-05".
  if (size_t e = text.find('e'); e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string_view exponent = std::string_view(text).substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      sign = exponent[0];
      exponent.remove_prefix(1);
    }
    std::string digits(exponent);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    text = mantissa + "E" + sign + digits;
  }
  return text;
}

std::optional<std::int64_t> PlayerPrefsEncrypt::ParseSigned(std::string_view text) {
  return ParseWhole<std::int64_t>(WithoutPlus(Trim(text)));
}

std::optional<std::uint64_t> PlayerPrefsEncrypt::ParseUnsigned(std::string_view text) {
  text = WithoutPlus(Trim(text));
  // from_chars takes no minus sign for unsigned types, so negative zero is let through here; "-5"
  // gives none.
  if (text == "-0") return 0;
  return ParseWhole<std::uint64_t>(text);
}

std::optional<float> PlayerPrefsEncrypt::ParseFloat(std::string_view text) {
  text = Trim(text);
  bool negative = !text.empty() && text[0] == '-';
  // The sign is split off so that "+Infinity" and "-Infinity" share one comparison.
  std::string_view magnitude =
      negative || (!text.empty() && text[0] == '+') ? text.substr(1) : text;
  if (EqualsIgnoreCase(magnitude, "Infinity") || magnitude == "\u221E")
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
  if (EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<float>::quiet_NaN();
  // from_chars would also take "inf" and "nan"; only the forms above are numbers here.
  if (magnitude.empty() ||
      !(std::isdigit(static_cast<unsigned char>(magnitude[0])) || magnitude[0] == '.'))
    return std::nullopt;
  // A minus sign stays for from_chars to read, a plus is dropped. A value beyond the range of
  // float, such as "1E+50", gives none.
  return ParseWhole<float>(WithoutPlus(text));
}

std::optional<bool> PlayerPrefsEncrypt::ParseBool(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoreCase(text, "True")) return true;
  if (EqualsIgnoreCase(text, "False")) return false;
  return std::nullopt;
}

}  // namespace Game
