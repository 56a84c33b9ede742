// Lua binding of FeedbackHelper: a static class of module "Game", and the
// callback kind "ChoosePhotoCallback" in module "Game.FeedbackHelper".
//
//   local state = Game.FeedbackHelper.ChoosePhoto("Attach screenshots", function(paths)
//     for _, path in ipairs(paths) do upload(Game.FeedbackHelper.PackImageUploadData(path)) end
//   end)
//
// `paths` is an array of cached file paths; a single pick whose copy failed
// gives an empty array.
#include "platform/lua/bind.h"
#include "util/device_services.h"
#include "util/feedback_helper.h"

namespace Game {

namespace {
using PhotoCallback = gh::Callback<void(FeedbackHelper::PathList)>;

FeedbackHelper::ChoosePhotoCallback Adapt(PhotoCallback callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](const FeedbackHelper::PathList& list) { callback(list); };
}
}  // namespace

void RegisterFeedbackHelperLua(gh::lua::Binder& b) {
  b.Module("Game")
      .StaticClass("FeedbackHelper")
      .Function("CheckPermission", [] { return FeedbackHelper::CheckPermission(); })
      .Function("RequestPermission", [] { return FeedbackHelper::RequestPermission(); })
      .Function("CanOpenSettings", [] { return FeedbackHelper::CanOpenSettings(); })
      .Function("OpenSettings", [] { FeedbackHelper::OpenSettings(); })
      .Function("ChooseOnePhoto",
                [](std::string_view title, PhotoCallback callback) {
                  return FeedbackHelper::ChooseOnePhoto(title, Adapt(std::move(callback)));
                })
      .Function("ChoosePhoto",
                [](std::string_view title, PhotoCallback callback) {
                  return FeedbackHelper::ChoosePhoto(title, Adapt(std::move(callback)));
                })
      .Function("GetPhotoUrl",
                [](std::string_view path) { return FeedbackHelper::GetPhotoUrl(path); })
      .Function("PackImageUploadData",
                [](const std::string& path) { return FeedbackHelper::PackImageUploadData(path); });
}

void RegisterChoosePhotoCallbackLua(gh::lua::Binder& b) {
  b.Module("Game.FeedbackHelper")
      .CallbackKind<void(FeedbackHelper::PathList)>("ChoosePhotoCallback");
}

}  // namespace Game
