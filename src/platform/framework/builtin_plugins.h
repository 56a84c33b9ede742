#pragma once
// The framework's own start-up plug-ins at their start orders. They do what
// the start sequence needs of them in this host: the language module takes
// the configured default language. The patch-update plug-in has a file of
// its own (patch_update_plugin.h).
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/framework/plugin.h"

namespace gh {

class LanguageModule;
class UIModule;

// Holds the language module (made when the framework registers it, before
// any plug-in initialises).
class LanguageModulePlugin : public StartupPlugin {
 public:
  LanguageModulePlugin();
  ~LanguageModulePlugin() override;
  std::string Name() const override { return "LanguageModule"; }
  std::int32_t StartOrder() const override { return std::numeric_limits<std::int32_t>::min(); }
  void CreateModule();
  Routine StartPlugin() override;
  void DisposePlugin(bool isAppQuit) override;
  LanguageModule* module() const { return module_.get(); }

 private:
  std::unique_ptr<LanguageModule> module_;
};

// Holds the UI module. The configuration entry "Screen" may give the safe
// area ("SafeArea": {"x", "y", "width", "height"} in screen pixels, origin
// bottom-left), as a desktop has none of its own.
class UIModulePlugin : public StartupPlugin {
 public:
  UIModulePlugin();
  ~UIModulePlugin() override;
  std::string Name() const override { return "UIModule"; }
  std::int32_t StartOrder() const override { return std::numeric_limits<std::int32_t>::min(); }
  void CreateModule();
  Routine StartPlugin() override;
  void DisposePlugin(bool isAppQuit) override;
  UIModule* module() const { return module_.get(); }

 private:
  std::unique_ptr<UIModule> module_;
};

class ResourceInitPlugin : public StartupPlugin {
 public:
  std::string Name() const override { return "ResourceInit"; }
  std::int32_t StartOrder() const override { return -1000000; }
  Routine StartPlugin() override;
};

class UIToLuaPlugin : public StartupPlugin {
 public:
  std::string Name() const override { return "UIToLua"; }
  std::int32_t StartOrder() const override { return 999999; }
  Routine StartPlugin() override;
};

}  // namespace gh
