/*
 * Runs the plug-ins from registration to disposal and carries the events between them and the
 * host. StartAll adds the built-in plug-ins, calls Init on the start-up ones and hands their start
 * routines to one coroutine, which stops at the first failure or quit request. The plug-ins belong
 * to the game object; this class keeps plain pointers to them, and each adopted plug-in points
 * back. Events travel as shared contexts, so a sender can read what listeners wrote into them.
 */
#include "platform/framework/plugin_framework.h"

#include <algorithm>
#include <limits>

#include "platform/framework/builtin_plugins.h"
#include "platform/framework/channel_plugin.h"
#include "platform/framework/error_report_plugin.h"
#include "platform/framework/language_module.h"
#include "platform/framework/lua_state_plugin.h"
#include "platform/framework/patch_update_plugin.h"

namespace gh {

void Plugin::Listen(std::string_view eventName,
                    std::function<void(const EventContextPtr&)> handler) {
  // Every listener of a plug-in has the same key, so removal goes by event name. The plug-in must
  // be adopted first: framework() dereferences a null pointer until then, which rules out calls
  // from its constructor.
  framework().AddListener(eventName, ListenerKey{this, 0}, std::move(handler));
  listening_.emplace_back(eventName);
}

void Plugin::StopListening(std::string_view eventName) {
  // One call may leave further listeners under the same key, so it repeats until RemoveListener
  // reports false.
  while (framework().RemoveListener(eventName, ListenerKey{this, 0})) {
  }
  listening_.erase(std::remove(listening_.begin(), listening_.end(), eventName), listening_.end());
}

void Plugin::OnDestroy() {
  if (!framework_) return;
  for (const auto& name : listening_) framework_->RemoveListener(name, ListenerKey{this, 0});
  listening_.clear();
}

PluginFramework::PluginFramework(World& world, ConfigDataSet config, FrameworkSettings settings)
    : world_(world),
      config_(std::move(config)),
      settings_(std::move(settings)),
      object_(&world.CreateGameObject("PluginFramework")) {
  channelId_ = config_.Value<int>("Channel", "Id", -1);
  language_ = static_cast<Language>(config_.Value<int>("Language", "DefaultLanguage", 40));
}

PluginFramework::~PluginFramework() {
  DisposeAll(true);
  // The components can outlive the framework; with the pointer cleared, their OnDestroy returns
  // early instead of reaching into a destroyed object.
  for (Plugin* p : plugins_) p->framework_ = nullptr;
}

void PluginFramework::Adopt(Plugin& plugin) {
  plugin.framework_ = this;
  plugins_.push_back(&plugin);
}

Plugin* PluginFramework::Find(std::string_view name) const {
  for (Plugin* p : plugins_)
    if (p->Name() == name) return p;
  return nullptr;
}

std::vector<StartupPlugin*> PluginFramework::StartSequence() const {
  std::vector<StartupPlugin*> sequence;
  for (Plugin* p : plugins_)
    if (auto* s = dynamic_cast<StartupPlugin*>(p)) sequence.push_back(s);
  std::stable_sort(sequence.begin(), sequence.end(),
                   [](const StartupPlugin* a, const StartupPlugin* b) {
                     return a->StartOrder() < b->StartOrder();
                   });
  return sequence;
}

void PluginFramework::RegisterBuiltins() {
  Register<ChannelPlugin>();
  Register<ErrorReportPlugin>();
  Register<LanguageModulePlugin>().CreateModule();
  Register<UIModulePlugin>().CreateModule();
  Register<ResourceInitPlugin>();
  Register<PatchUpdatePlugin>();
  Register<UIToLuaPlugin>();
  Register<LuaStatePlugin>();
}

void PluginFramework::StartAll() {
  if (started_) return;
  started_ = true;
  // Plug-ins the host registered before this call stand ahead of the built-in ones, both for Init
  // and among equal start orders.
  RegisterBuiltins();
  for (Plugin* p : plugins_)
    if (auto* s = dynamic_cast<StartupPlugin*>(p)) {
      try {
        s->Init(config_);
      } catch (const std::exception& e) {
        Fail("plug-in " + s->Name() + " failed to initialise: " + e.what());
        return;
      }
    }
  // Started with this object as owner, which lets DisposeAll stop a start still under way.
  world_.routines().Start(RunStartSequence(), this);
}

Routine PluginFramework::RunStartSequence() {
  // The sequence is taken once, so a start-up plug-in registered from now on is not started by it.
  for (StartupPlugin* plugin : StartSequence()) {
    if (world_.application().quitRequested) co_return;
    logger_.Info("start plug-in {0} (start order {1})", plugin->Name(), plugin->StartOrder());
    co_await plugin->StartPlugin();
    if (!failure_.empty() || world_.application().quitRequested) co_return;
    // Every start routine sets IsRunning as it ends; one that is still false
    // ended by an exception (logged where it was caught).
    if (!plugin->IsRunning) {
      Fail("plug-in " + plugin->Name() + " failed to start (see the log above)");
      co_return;
    }
    logger_.Debug("plug-in {0} started", plugin->Name());
  }
  finished_ = true;
  logger_.Info("all plug-ins started");
}

void PluginFramework::DisposeAll(bool isAppQuit) {
  if (disposed_) return;
  disposed_ = true;
  // Ends the start sequence before the plug-ins go, so it cannot start another one during
  // disposal. Start-up plug-ins that never ran are disposed as well.
  world_.routines().StopAll(this);
  auto sequence = StartSequence();
  // Last started, first disposed: the Lua state goes before what it uses.
  for (auto it = sequence.rbegin(); it != sequence.rend(); ++it) (*it)->DisposePlugin(isAppQuit);
}

void PluginFramework::Fail(const std::string& message, std::string_view details) {
  // The first failure is the one kept; later ones are only logged.
  if (failure_.empty()) failure_ = message;
  logger_.Error("{0}", details.empty() ? std::string_view(message) : details);
  world_.application().Quit(1);
}

void PluginFramework::AddListener(std::string_view eventName, ListenerKey key,
                                  std::function<void(const EventContextPtr&)> handler) {
  events_.AddListener(eventName, key, [handler = std::move(handler)](const EventPayload& payload) {
    // A payload that holds no EventContextPtr is ignored.
    if (const auto* context = std::any_cast<EventContextPtr>(&payload)) handler(*context);
  });
}

bool PluginFramework::RemoveListener(std::string_view eventName, ListenerKey key) {
  return events_.RemoveListener(eventName, key);
}

void PluginFramework::Dispatch(std::string_view eventName, const EventContextPtr& context) {
  events_.Dispatch(eventName, EventPayload(context));
}

EventContextPtr PluginFramework::Dispatch(std::string_view eventName, std::any data,
                                          std::string senderName) {
  auto context = std::make_shared<EventContext>();
  context->data = std::move(data);
  context->senderName = std::move(senderName);
  Dispatch(eventName, context);
  return context;
}

void PluginFramework::SetChannelId(int id) {
  if (id == channelId_) return;
  channelId_ = id;
  Dispatch(FrameworkEvents::ChannelChanged, std::any(id), "Channel");
}

void PluginFramework::SetCurrentLanguage(Language language) {
  if (language == language_) return;
  // Set before anyone is told, so listeners asking for CurrentLanguage() already get the new one.
  language_ = language;
  if (languageModule_)
    languageModule_->OnLanguageSet(language);
  else
    Dispatch(FrameworkEvents::LanguageChanged, std::any(language), "Language");
}

}  // namespace gh
