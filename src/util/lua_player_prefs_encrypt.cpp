// Lua binding of PlayerPrefsEncrypt: a static class of module "Game".
//
//   Game.PlayerPrefsEncrypt.SetInt("coins", 7)
//   local coins = Game.PlayerPrefsEncrypt.GetInt("coins", 0)
//   Game.PlayerPrefsEncrypt.Save()
//
// Every getter needs its default. A stored value that cannot be deciphered,
// or missing cipher settings, raise a Lua error.
#include "platform/lua/bind.h"
#include "util/device_services.h"
#include "util/player_prefs_encrypt.h"

namespace Game {

// Puts the typed preferences into a Lua static class with one lambda for each function. The
// binding keeps no state: PlayerPrefsEncrypt holds the store and cipher settings, so its Configure
// must have run before a script calls anything here. The string views are used up during the call,
// since keys are hashed and values enciphered before the setters return.
void RegisterPlayerPrefsEncryptLua(gh::lua::Binder& b) {
  using P = PlayerPrefsEncrypt;
  // Scripts call these by the names given as text, so renaming one breaks its callers. A value
  // should be read back with the getter of its own type: SetInt stores -5 as the text "-5", which
  // GetInt reads as -5 but GetUInt reads as 0, not as its default.
  b.Module("Game")
      .StaticClass("PlayerPrefsEncrypt")
      .Function("SetInt", [](std::string_view key, std::int32_t val) { P::SetInt(key, val); })
      .Function("GetInt", [](std::string_view key, std::int32_t d) { return P::GetInt(key, d); })
      .Function("SetBool", [](std::string_view key, bool val) { P::SetBool(key, val); })
      .Function("GetBool", [](std::string_view key, bool d) { return P::GetBool(key, d); })
      .Function("SetUInt", [](std::string_view key, std::uint32_t val) { P::SetUInt(key, val); })
      .Function("GetUInt", [](std::string_view key, std::uint32_t d) { return P::GetUInt(key, d); })
      .Function("SetLong", [](std::string_view key, std::int64_t val) { P::SetLong(key, val); })
      .Function("GetLong", [](std::string_view key, std::int64_t d) { return P::GetLong(key, d); })
      .Function("SetULong", [](std::string_view key, std::uint64_t val) { P::SetULong(key, val); })
      .Function("GetULong",
                [](std::string_view key, std::uint64_t d) { return P::GetULong(key, d); })
      .Function("SetFloat", [](std::string_view key, float val) { P::SetFloat(key, val); })
      .Function("GetFloat", [](std::string_view key, float d) { return P::GetFloat(key, d); })
      .Function("SetString",
                [](std::string_view key, std::string_view val) { P::SetString(key, val); })
      .Function("GetString",
                [](std::string_view key, std::string_view d) { return P::GetString(key, d); })
      .Function("HasKey", [](std::string_view key) { return P::HasKey(key); })
      .Function("DeleteKey", [](std::string_view key) { P::DeleteKey(key); })
      .Function("DeleteAll", [] { P::DeleteAll(); })
      .Function("Save", [] { P::Save(); });
}

}  // namespace Game
