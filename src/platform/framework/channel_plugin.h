#pragma once
// The framework's channel plug-in "Channel": the distribution channel of this
// build (the setting Channel.Id; -1 when unset). The update check names it to
// the back end.
#include "platform/framework/plugin.h"

namespace gh {

class ChannelPlugin : public Plugin {
 public:
  std::string Name() const override { return "Channel"; }
  int ChannelId() const;
};

}  // namespace gh
