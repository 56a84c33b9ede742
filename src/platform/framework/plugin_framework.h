#pragma once
// The plug-in framework: registration, initialisation and ordered start of
// plug-ins, named framework events with event contexts, the configuration
// data set, the channel identifier and the current language.
//
// Start: Init(config) on every start-up plug-in in registration order, then
// one routine that runs the start routines in ascending start order (stable
// for equal orders), each to its end before the next begins.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/world.h"
#include "platform/events/event_dispatcher.h"
#include "platform/framework/config_data_set.h"
#include "platform/framework/event_context.h"
#include "platform/framework/language.h"
#include "platform/framework/plugin.h"
#include "platform/log/logger.h"
#include "platform/resources/text_assets.h"

namespace gh {

namespace lua {
class State;
}
class LanguageModule;

// Framework events the host consumes and produces.
namespace FrameworkEvents {
inline constexpr const char* LuaStart = "NOTIFY_ON_LUA_START";
inline constexpr const char* LuaStop = "NOTIFY_ON_LUA_STOP";
inline constexpr const char* ChannelChanged = "NOTIFY_CHANNEL_CHANGED";
inline constexpr const char* LanguageChanged = "Notify_Language_Changed";
inline constexpr const char* PatchCheckUpdate = "PATCH_NOTIFY_CHECK_UPDATE";
inline constexpr const char* PatchUpdateStart = "PATCH_NOTIFY_UPDATE_START";
inline constexpr const char* PatchUpdateComplete = "PATCH_NOTIFY_UPDATE_COMPLETE";
inline constexpr const char* PatchUpdateProgress = "PATCH_NOTIFY_UPDATE_PROGRESS";
inline constexpr const char* PatchRequestDownloadApp = "PATCH_NOTIFY_REQUEST_DOWNLOAD_APP";
inline constexpr const char* PatchRequestDownloadPatches = "PATCH_NOTIFY_REQUEST_DOWNLOAD_PATCHES";
inline constexpr const char* PatchNetError = "PATCH_NOTIFY_NET_ERROR";
inline constexpr const char* Report = "NOTIFY_REPORT";
inline constexpr const char* PluginInitError = "PLUGIN_INIT_ERROR";
}  // namespace FrameworkEvents

// The update-check result shared with the patch-update plug-in.
enum class CheckUpdateResult : std::int32_t {
  Nothing = 0,
  DownloadPatches = 1,
  DownloadApp = 2,
  NeedCheck = 3,
  Retry = 4
};

struct FrameworkSettings {
  std::string patchDirectory;  // scripts, templates and resources of the running patch
  // Registers the host's classes into a new Lua state (before it starts).
  std::function<void(lua::State&)> bindLua;
  // Resources built into the program (text assets after the patch's own).
  std::string builtinResources{};
};

class PluginFramework {
 public:
  PluginFramework(World& world, ConfigDataSet config, FrameworkSettings settings);
  ~PluginFramework();
  PluginFramework(const PluginFramework&) = delete;
  PluginFramework& operator=(const PluginFramework&) = delete;

  template <class T, class... Args>
  T& Register(Args&&... args) {
    T& plugin = object_->AddComponent<T>(std::forward<Args>(args)...);
    Adopt(plugin);
    return plugin;
  }

  Plugin* Find(std::string_view name) const;
  template <class T>
  T* Find() const {
    for (Plugin* p : plugins_)
      if (auto* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
  }
  const std::vector<Plugin*>& plugins() const { return plugins_; }
  // Start-up plug-ins in the order their start routines run.
  std::vector<StartupPlugin*> StartSequence() const;

  // Adds the framework's own plug-ins, initialises all and starts the sequence.
  void StartAll();
  bool started() const { return started_; }
  bool finished() const { return finished_; }
  void DisposeAll(bool isAppQuit);

  // A fatal start-up failure: `details` (else the message) is logged, the
  // one-line message kept for the caller, and the application quits with code 1.
  void Fail(const std::string& message, std::string_view details = {});
  const std::string& failure() const { return failure_; }

  void AddListener(std::string_view eventName, ListenerKey key,
                   std::function<void(const EventContextPtr&)> handler);
  bool RemoveListener(std::string_view eventName, ListenerKey key);
  bool HasListeners(std::string_view eventName) const {
    return events_.ListenerCount(eventName) > 0;
  }
  void Dispatch(std::string_view eventName, const EventContextPtr& context);
  EventContextPtr Dispatch(std::string_view eventName, std::any data = {},
                           std::string senderName = {});

  int ChannelId() const { return channelId_; }
  void SetChannelId(int id);
  Language CurrentLanguage() const { return language_; }
  // Through the language module once it exists (dictionary, event, UI
  // branch, observers); before that only "Notify_Language_Changed".
  void SetCurrentLanguage(Language language);
  LanguageModule* languageModule() const { return languageModule_; }
  void SetLanguageModule(LanguageModule* module) { languageModule_ = module; }

  // Text assets by name: the patch's "resources", then the built-in resources.
  TextAssets textAssets() const {
    return TextAssets::For(settings_.patchDirectory, settings_.builtinResources);
  }
  const ConfigDataSet& config() const { return config_; }
  const FrameworkSettings& settings() const { return settings_; }
  World& world() const { return world_; }
  GameObject& object() const { return *object_; }
  const Logger& logger() const { return logger_; }

 private:
  Routine RunStartSequence();
  void Adopt(Plugin& plugin);
  void RegisterBuiltins();

  World& world_;
  ConfigDataSet config_;
  FrameworkSettings settings_;
  GameObject* object_;
  std::vector<Plugin*> plugins_;
  EventDispatcher events_;
  Logger logger_{"Framework"};
  LanguageModule* languageModule_ = nullptr;
  int channelId_ = -1;
  Language language_ = Language::ChineseSimplified;
  bool started_ = false;
  bool finished_ = false;
  bool disposed_ = false;
  std::string failure_;
};

}  // namespace gh
