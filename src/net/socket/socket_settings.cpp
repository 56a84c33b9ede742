#include "net/socket/socket_settings.h"

#include <cstdint>

#include "platform/framework/config_data_set.h"

namespace Game {

SocketSettings SocketSettings::FromConfig(const gh::ConfigDataSet& config) {
  SocketSettings settings;
  settings.caFile = config.Value<std::string>("Socket", "CaFile", settings.caFile);
  auto max = config.Value<std::int64_t>("Socket", "MaxMessageSize",
                                        static_cast<std::int64_t>(settings.maxMessageSize));
  if (max > 0) settings.maxMessageSize = static_cast<std::size_t>(max);
  settings.transport = config.Value<std::string>("Socket", "Transport", settings.transport);
  auto keepAlive = config.Value<double>("Socket", "KeepAliveSeconds", 0);
  if (keepAlive > 0)
    settings.keepAliveInterval =
        std::chrono::milliseconds(static_cast<std::int64_t>(keepAlive * 1000));
  return settings;
}

}  // namespace Game
