#pragma once
// Preferences with hidden names and values, over the engine's preference
// store. An entry's name is the MD5 hex of the caller's key; its value is
// Base64(AES-CBC(UTF-8 text, zero padding)) with the key text `sKEY` (its
// UTF-8 bytes are the AES key) and the IV text `sIV` (Base64 of the 16-byte
// IV). Both come from the configuration entry "Prefs"; they are checked when
// the preferences are first used, and a missing or malformed one raises a
// PrefsError that names the setting.
//
// Typed values are stored as their text: decimal numbers in the invariant
// culture, "True" / "False" for booleans. A stored text that does not parse
// reads as 0 (false).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/config_data_set.h"
#include "platform/prefs/preference_store.h"

namespace Game {

class PlayerPrefsEncrypt {
 public:
  // Configuration entry holding the two settings below.
  static constexpr std::string_view ConfigEntry = "Prefs";
  struct Settings {
    std::optional<std::string> sKEY;  // 16, 24 or 32 bytes of text (32 in use)
    std::optional<std::string> sIV;   // Base64 text of 16 bytes
  };

  // The settings of the configuration entry "Prefs"; fields that are absent or
  // not texts stay empty and are reported on first use.
  static Settings SettingsFrom(const gh::ConfigDataSet& config);

  // Start-up: the engine's store (not owned) and the cipher settings.
  static void Configure(gh::PreferenceStore* store, Settings settings);
  // Forgets the store and the settings.
  static void Reset();

  static void SetInt(std::string_view key, std::int32_t val);
  static void SetUInt(std::string_view key, std::uint32_t val);
  static void SetLong(std::string_view key, std::int64_t val);
  static void SetULong(std::string_view key, std::uint64_t val);
  static void SetFloat(std::string_view key, float val);
  static void SetBool(std::string_view key, bool val);
  static void SetString(std::string_view key, std::string_view val);

  static std::string GetString(std::string_view key, std::string_view defaultValue);
  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue);
  static std::uint32_t GetUInt(std::string_view key, std::uint32_t defaultValue);
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);
  static std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue);
  static float GetFloat(std::string_view key, float defaultValue);
  static bool GetBool(std::string_view key, bool defaultValue);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  // Removes every entry of the store, including entries this class did not write.
  static void DeleteAll();
  static void Save();

  static std::string GetHash(std::string_view key);
  static std::string Encrypt(std::string_view rawString);
  // Throws gh::crypto::CryptoError when `encString` is not Base64 of whole blocks.
  static std::string Decrypt(std::string_view encString);

  // Text forms and their parsing (0 / false when the text does not parse).
  static std::string FormatFloat(float value);
  static std::optional<std::int64_t> ParseSigned(std::string_view text);
  static std::optional<std::uint64_t> ParseUnsigned(std::string_view text);
  static std::optional<float> ParseFloat(std::string_view text);
  static std::optional<bool> ParseBool(std::string_view text);
};

}  // namespace Game
