/*
 * Reads the channel number from the configuration, touching the framework only while attached.
 */
#include "platform/framework/channel_plugin.h"

#include "platform/framework/plugin_framework.h"

namespace gh {

int ChannelPlugin::ChannelId() const {
  return attached() ? framework().config().Value<int>("Channel", "Id", -1) : -1;
}

}  // namespace gh
