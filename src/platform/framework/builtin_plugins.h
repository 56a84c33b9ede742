#pragma once
// The framework's own start-up plug-ins at their start orders. They do what
// the start sequence needs of them in this host: the language module takes
// the configured default language. The patch-update plug-in has a file of
// its own (patch_update_plugin.h).
#include <cstdint>
#include <limits>

#include "platform/framework/plugin.h"

namespace gh {

class LanguageModulePlugin : public StartupPlugin {
 public:
  std::string Name() const override { return "LanguageModule"; }
  std::int32_t StartOrder() const override { return std::numeric_limits<std::int32_t>::min(); }
  Routine StartPlugin() override;
};

class UIModulePlugin : public StartupPlugin {
 public:
  std::string Name() const override { return "UIModule"; }
  std::int32_t StartOrder() const override { return std::numeric_limits<std::int32_t>::min(); }
  Routine StartPlugin() override;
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
