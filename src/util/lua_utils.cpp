// Lua binding of Utils (static, module "Game") and of the download handle
// it gives (Game.FileDownload).
//
//   local Utils = Game.Utils
//   local bytes = Utils.ConvertStringToBytes("维吾尔")       -- a byte string
//   print(Utils.FormatDate("yyyy-MM-dd HH:mm", 0))            -- in the device's time zone
//   local d = Utils.DownloadFile("avatar.png", url, function(path) end, function() end)
//   print(d.isDone, d.succeeded); d:Stop()
//   Utils.SetGObjectBlur(obj, 2); Utils.ClearGObjectBlur(obj)
//   Utils.SetRadialBlur(obj, {x = 1, y = 0}, 0.5); Utils.ClearRadialBlur(obj)
//   Utils.StartGameScene("FishRoom", function() end); Utils.StopGameScene("FishRoom", nil)
//   local id = Utils.GetDeviceUniqueId()                      -- nil before privacy consent
#include "platform/engine/lua_engine.h"
#include "platform/lua/bind.h"
#include "platform/ui/gobject.h"
#include "util/utils.h"

namespace Game {

namespace {

// Finds the world from the Lua state at each call. The lambdas below therefore capture nothing and
// take the state as their first parameter whenever the helper they wrap needs a world.
gh::World& WorldOf(lua_State* L) {
  return gh::NeedWorld(gh::LuaWorld(L));
}

}  // namespace

// Registers two classes in turn: the download handle, then the static helpers, whose DownloadFile
// gives such a handle to the script.
void RegisterUtilsLua(gh::lua::Binder& b) {
  // No constructor is registered, so scripts get a handle from DownloadFile rather than making
  // one. The save path is handed over as text instead of a filesystem path.
  b.Module("Game")
      .Class<gh::FileDownload>("FileDownload")
      .Property("url", &gh::FileDownload::url)
      .Property("savePath", [](gh::FileDownload& d) { return d.savePath().string(); })
      .Property("isDone", &gh::FileDownload::isDone)
      .Property("succeeded", &gh::FileDownload::succeeded)
      .Property("error", &gh::FileDownload::error)
      .Property("progress", &gh::FileDownload::progress)
      .Function("Stop", &gh::FileDownload::Stop);

  // Numbers arrive from Lua as doubles. ConvertToInt first goes through NumberToUInt64, which maps
  // -1 to 18446744073709551615 and gives 0 for NaN. ConvertToLong and NowMilliSecond go back as
  // doubles, exact for whole numbers up to 2^53 (9007199254740992); larger ones may be rounded.
  b.Module("Game")
      .StaticClass("Utils")
      .Function("ConvertStringToBytes",
                [](std::string_view s) { return Utils::ConvertStringToBytes(s); })
      .Function(
          "ConvertBytesToString",
          [](std::span<const std::uint8_t> bytes) { return Utils::ConvertBytesToString(bytes); })
      .Function("ConvertToInt",
                [](double n) { return Utils::ConvertToInt(Utils::NumberToUInt64(n)); })
      .Function("ConvertToLong",
                [](double n) { return static_cast<double>(Utils::ConvertToLong(n)); })
      .Function("FormatDate",
                [](lua_State* L, std::string_view formatter, double seconds) {
                  // The seconds count from 1970 in UTC and may have a fraction. A time outside the
                  // years 1 to 9999 gives an empty string, not an error.
                  return Utils::FormatDate(WorldOf(L), formatter, seconds);
                })
      .Function("NowMilliSecond",
                [](lua_State* L) { return static_cast<double>(Utils::NowMilliSecond(WorldOf(L))); })
      .Function("NowMilliSecondString",
                [](lua_State* L) { return Utils::NowMilliSecondString(WorldOf(L)); })
      .Function("NowMilliSecondToUniversalTimeString",
                [](lua_State* L) { return Utils::NowMilliSecondToUniversalTimeString(WorldOf(L)); })
      .Function("GetTempSaveFolder",
                [](lua_State* L) { return Utils::GetTempSaveFolder(WorldOf(L)); })
      .Function("DownloadFile",
                [](lua_State* L, std::string fileName, std::string fileUrl,
                   gh::Callback<void(std::string)> callback, gh::Callback<void()> fail) {
                  // The success callback receives the saved file's path, the failure callback
                  // nothing. A refused name or URL is reported through the same completion handler
                  // as a finished transfer.
                  return Utils::DownloadFile(WorldOf(L), fileName, std::move(fileUrl),
                                             std::move(callback), std::move(fail));
                })
      .Function("SetGObjectBlur",
                [](lua_State* L, gh::ui::GObject& obj, float blurSize) {
                  Utils::SetGObjectBlur(WorldOf(L), obj, blurSize);
                })
      .Function(
          "ClearGObjectBlur",
          [](lua_State* L, gh::ui::GObject& obj) { Utils::ClearGObjectBlur(WorldOf(L), obj); })
      .Function(
          "SetRadialBlur",
          [](lua_State* L, gh::ui::GObject& obj, float blurSize) {
            // Both forms share one Lua name; this one leaves the direction out, the next takes it
            // before the blur size.
            Utils::SetRadialBlur(WorldOf(L), obj, blurSize);
          },
          [](lua_State* L, gh::ui::GObject& obj, gh::Vec2 direction, float blurSize) {
            Utils::SetRadialBlur(WorldOf(L), obj, direction, blurSize);
          })
      .Function("ClearRadialBlur",
                [](lua_State* L, gh::ui::GObject& obj) { Utils::ClearRadialBlur(WorldOf(L), obj); })
      .Function("Vibrate", [](lua_State* L, int duration) { Utils::Vibrate(WorldOf(L), duration); })
      .Function("ClearUnusedResources",
                [](lua_State* L) { Utils::ClearUnusedResources(WorldOf(L)); })
      .Function("GetDeviceUniqueId",
                [](lua_State* L) { return Utils::GetDeviceUniqueId(WorldOf(L)); })
      .Function("EngineUid", [](lua_State* L) { return Utils::EngineUid(WorldOf(L)); })
      .Function("IsIdfaEnable", &Utils::IsIdfaEnable)
      .Function("StartGameScene",
                [](lua_State* L, std::string sceneName, gh::Callback<void()> callback) {
                  // The callback may run before this returns, when no load could be started, or
                  // later, when the load completes. If another scene change is running, the
                  // request waits for it first.
                  Utils::StartGameScene(WorldOf(L), std::move(sceneName), std::move(callback));
                })
      .Function("StopGameScene",
                [](lua_State* L, std::string sceneName, gh::Callback<void()> callback) {
                  // The callback also runs when the named scene is not the active one, in which
                  // case nothing is unloaded.
                  Utils::StopGameScene(WorldOf(L), std::move(sceneName), std::move(callback));
                });
}

}  // namespace Game
