#pragma once
// The scripts' toolbox for what plain Lua cannot do: byte and number
// conversions, clock readings and date formatting, file downloads into the
// temporary folder, blur filters on UI objects, vibration, freeing unused
// assets, the device identifier, and starting or leaving a scene.
//
// Operations that need the scene take its world. Their state (the pools of
// blur filters, the scene operation running) is kept per world.
//
// Defined results where numbers go wrong:
//   ConvertToInt   truncates, takes the low 32 bits of the 64-bit two's
//                  complement; NaN, infinities and values beyond 64 bits give 0;
//   ConvertToLong  truncates, saturates at the 64-bit limits; NaN gives 0;
//   FormatDate     "" for a time that is not finite or outside the years 1..9999.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/callback.h"
#include "platform/math/math.h"
#include "platform/web/file_downloader.h"

namespace gh {
class World;
namespace ui {
class GObject;
}
}  // namespace gh

namespace Game {

class Utils {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static Bytes ConvertStringToBytes(std::string_view str);
  // Invalid UTF-8 sequences become U+FFFD.
  static std::string ConvertBytesToString(std::span<const std::uint8_t> bytes);
  static std::int32_t ConvertToInt(std::uint64_t number) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
  }
  // A Lua number as the 64-bit value ConvertToInt takes (see above).
  static std::uint64_t NumberToUInt64(double number);
  static std::int64_t ConvertToLong(double luaNumber);

  // `seconds` after 1970-01-01 00:00 UTC in the device's local time, with
  // the pattern letters yyyy yy MM M dd d HH H hh h mm m ss s fff tt
  // (MMM/MMMM and ddd/dddd give English names); 'quoted' text and \x are
  // copied as they are, like any other character.
  static std::string FormatDate(const gh::World& world, std::string_view formatter, double seconds);
  // Milliseconds to the local wall-clock time now, counted as if it were UTC.
  static std::int64_t NowMilliSecond(const gh::World& world);
  static std::string NowMilliSecondString(const gh::World& world);
  // True milliseconds since 1970-01-01 00:00 UTC.
  static std::string NowMilliSecondToUniversalTimeString(const gh::World& world);

  static std::string GetTempSaveFolder(gh::World& world);
  // Downloads `fileUrl` (http or https) to GetTempSaveFolder()/fileName:
  // callback(savePath) on success, fail() otherwise, in a later frame. A name
  // that is absolute, holds a separator or ".." is refused through fail().
  static gh::FileDownloadPtr DownloadFile(gh::World& world, std::string_view fileName,
                                          std::string fileUrl,
                                          gh::Callback<void(std::string)> callback,
                                          gh::Callback<void()> fail);
  static bool IsValidFileName(std::string_view fileName);

  static void SetGObjectBlur(gh::World& world, gh::ui::GObject& obj, float blurSize);
  static void ClearGObjectBlur(gh::World& world, gh::ui::GObject& obj);
  static void SetRadialBlur(gh::World& world, gh::ui::GObject& obj, float blurSize) {
    SetRadialBlur(world, obj, {0, 1}, blurSize);
  }
  static void SetRadialBlur(gh::World& world, gh::ui::GObject& obj, gh::Vec2 direction,
                            float blurSize);
  static void ClearRadialBlur(gh::World& world, gh::ui::GObject& obj);

  // Level (duration − 100) / 200, truncated towards zero; the device turns
  // level n into n × 200 + 100 ms (clamped to its range).
  static void Vibrate(gh::World& world, int duration);
  static int VibrationLevel(int duration) {
    return static_cast<int>((std::int64_t{duration} - 100) / 200);  // no overflow near INT_MIN
  }
  static void ClearUnusedResources(gh::World& world);

  // None until the user has accepted the privacy terms; the OAID, else the
  // engine's device identifier. Never logged.
  static std::optional<std::string> GetDeviceUniqueId(gh::World& world);
  static std::string EngineUid(gh::World& world);
  static bool IsIdfaEnable() { return false; }

  // Scene operations run one at a time: one asked for while another runs
  // starts when it has finished. Callbacks run when the operation is over
  // (also when it could not start: an unknown scene is logged).
  static void StartGameScene(gh::World& world, std::string sceneName,
                             gh::Callback<void()> callback);
  static void StopGameScene(gh::World& world, std::string sceneName, gh::Callback<void()> callback);
  // Whether a scene operation of Start/StopGameScene is running.
  static bool SceneOperationRunning(gh::World& world);
};

}  // namespace Game
