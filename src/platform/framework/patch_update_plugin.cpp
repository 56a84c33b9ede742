#include "platform/framework/patch_update_plugin.h"

#include "platform/framework/plugin_framework.h"

namespace gh {

Routine PatchUpdatePlugin::StartPlugin() {
  const int kMaxChecks = 100;  // a back end that never answers must not hold the start for ever
  while (checks_ < kMaxChecks) {
    if (!framework().HasListeners(FrameworkEvents::PatchCheckUpdate)) break;
    ++checks_;
    auto context = std::make_shared<EventContext>();
    context->senderName = Name();
    struct Answer {
      bool given = false;
      bool cancelled = false;
    };
    auto answer = std::make_shared<Answer>();  // a prompt may answer after this routine is gone
    context->confirmAction = [answer] { answer->given = true; };
    context->cancelAction = [answer] { answer->given = answer->cancelled = true; };
    framework().Dispatch(FrameworkEvents::PatchCheckUpdate, context);
    auto answered = [answer] { return answer->given; };
    co_await Until{answered};
    if (answer->cancelled) {
      framework().logger().Warning("update check cancelled");
      break;
    }
    auto result = CheckUpdateResult::Nothing;
    if (const auto* r = std::any_cast<CheckUpdateResult>(&context->data)) result = *r;
    if (result == CheckUpdateResult::Retry) continue;
    if (result == CheckUpdateResult::NeedCheck)
      framework().logger().Info("patch version {0} offered; running the installed patch",
                                context->dataSet.count("PATCH_VERSION_STRING")
                                    ? context->dataSet.at("PATCH_VERSION_STRING")
                                    : std::string("?"));
    break;
  }
  IsRunning = true;
}

}  // namespace gh
