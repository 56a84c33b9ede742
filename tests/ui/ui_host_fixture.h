/*
 * Brings up a world, the plugin framework and its language and UI modules in the fixture's
 * constructor, then hands the dictionary over through a routine. A language change goes through
 * the framework, and text classes made by the toolkit's factory ask the dictionary what to show.
 * Time moves only when a test ticks the world, directly or with RunFor. The `ui` and `dictionary`
 * pointers own nothing and are of use only while the framework lives.
 */
#pragma once
// A world with the framework's language and UI modules running as in the
// host: the host's text classes installed, a small dictionary of Uyghur
// texts, and packages from a patch folder (the sample patch by default) or
// from memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/world.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/language_module.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "platform/ui/groot.h"
#include "ui/gcustom_text_field.h"
#include "ui/gcustom_text_input.h"
#include "ui/host_text_classes.h"
#include "ui/package_loader_runtime.h"

namespace Game::testing {

// Chinese texts → Uyghur ones while Uyghur is current; counts lookups.
class MapDictionary : public gh::LanguageDictionary {
 public:
  explicit MapDictionary(std::map<std::string, std::string, std::less<>> uyghur)
      : uyghur_(std::move(uyghur)) {}
  gh::Routine Load() override { co_return; }
  void Unload() override {}
  void SetCurrentLanguage(gh::Language language) override { current_ = language; }
  // Returns the text unchanged when another language is current or no entry exists. The map's
  // std::less<> lets find() take the string_view without building a string.
  std::string Get(std::string_view text) const override {
    ++lookups;
    if (current_ != gh::Language::Uyghur) return std::string(text);
    auto it = uyghur_.find(text);
    return it == uyghur_.end() ? std::string(text) : it->second;
  }
  // Mutable because Get() is const; it counts calls that find nothing as well.
  mutable int lookups = 0;

 private:
  std::map<std::string, std::string, std::less<>> uyghur_;
  gh::Language current_ = gh::Language::ChineseSimplified;
};

inline std::string SamplePatch() {
  return std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch";
}

class UIHostTest : public ::testing::Test {
 protected:
  explicit UIHostTest(std::string patch = SamplePatch()) {
    world.application().screen = {1920, 1080, 320};
    framework = std::make_unique<gh::PluginFramework>(world, gh::ConfigDataSet::Defaults(),
                                                      gh::FrameworkSettings{patch, {}});
    world.SetService(framework.get());
    framework->Register<gh::LanguageModulePlugin>().CreateModule();
    auto& plugin = framework->Register<gh::UIModulePlugin>();
    plugin.CreateModule();
    ui = plugin.module();
    // The loader and the text classes are in place before a test creates its first object.
    ui->SetPackageLoader(std::make_unique<PackageLoaderRuntime>("ui/"));
    UseHostTextClasses(ui->toolkit().factory());
    auto dictionary = std::make_unique<MapDictionary>(
        std::map<std::string, std::string, std::less<>>{{"确定", "ماقۇل"},
                                                        {"取消", "ئەمەلدىن قالدۇرۇش"},
                                                        {"{n=0}位玩家在线", "{n=0} ئويۇنچى"}});
    // Kept before the move below, which leaves the local pointer empty.
    this->dictionary = dictionary.get();
    world.routines().Start(language().Install(std::move(dictionary)));
  }
  // Runs before the members are destroyed, so the world does not keep a pointer to a framework
  // that is gone.
  ~UIHostTest() override { world.SetService<gh::PluginFramework>(nullptr); }

  gh::LanguageModule& language() { return *framework->languageModule(); }
  void SetLanguage(gh::Language l) { framework->SetCurrentLanguage(l); }
  gh::ui::GRoot& root() { return ui->root(); }
  void RunFor(double seconds) {
    int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) world.Tick(1.0 / 60);
  }

  // Declared first and so destroyed last: it captures from before the world exists until after the
  // framework and the world are gone.
  gh::LogCapture log_;
  gh::World world;
  std::unique_ptr<gh::PluginFramework> framework;
  gh::UIModule* ui = nullptr;
  MapDictionary* dictionary = nullptr;
};

}  // namespace Game::testing
