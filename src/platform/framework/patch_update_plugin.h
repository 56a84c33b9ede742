#pragma once
// The framework's patch-update plug-in: it asks the host whether an update
// is needed (the "PATCH_NOTIFY_CHECK_UPDATE" event, answered through the
// event context) and, as no download service is built in yet, goes on with
// the installed patch.
#include <cstdint>

#include "platform/framework/plugin.h"

namespace gh {

class PatchUpdatePlugin : public StartupPlugin {
 public:
  std::string Name() const override { return "PatchUpdate"; }
  std::int32_t StartOrder() const override { return -1; }
  Routine StartPlugin() override;

  // How many times the check was asked (retries included).
  int checks() const { return checks_; }

 private:
  int checks_ = 0;
};

}  // namespace gh
