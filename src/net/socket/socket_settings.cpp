/*
 * Reads the socket settings from the configuration entry "Socket". FromConfig starts from the
 * defaults in SocketSettings and overwrites a limit or time only when the configured value passes
 * the checks of the two helpers. The two strings, CaFile and Transport, are taken as they stand.
 */
#include "net/socket/socket_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/framework/config_data_set.h"

namespace Game {
namespace {

// A positive count of bytes or entries; anything else keeps the default.
void ReadCount(const gh::ConfigDataSet& config, const char* field, std::size_t& value) {
  // The current value doubles as the fallback. The sign is tested before the cast, because -1 as a
  // size_t would become a huge limit.
  auto read = config.Value<std::int64_t>("Socket", field, static_cast<std::int64_t>(value));
  if (read > 0) value = static_cast<std::size_t>(read);
}

// A positive, finite number of seconds, to the millisecond (at least 1 ms).
void ReadSeconds(const gh::ConfigDataSet& config, const char* field,
                 std::chrono::milliseconds& value) {
  auto seconds = config.Value<double>("Socket", field, 0);
  // Capping at 1e9 seconds keeps the product within 64 bits, and ceil rounds up: 0.0004 s becomes
  // 1 ms, not 0.
  if (seconds > 0 && std::isfinite(seconds))
    value = std::chrono::milliseconds(
        static_cast<std::int64_t>(std::ceil(std::min(seconds, 1e9) * 1000)));
}

}  // namespace

SocketSettings SocketSettings::FromConfig(const gh::ConfigDataSet& config) {
  SocketSettings settings;
  settings.caFile = config.Value<std::string>("Socket", "CaFile", settings.caFile);
  settings.transport = config.Value<std::string>("Socket", "Transport", settings.transport);
  ReadCount(config, "MaxMessageSize", settings.maxMessageSize);
  ReadCount(config, "MaxMessagesPerFrame", settings.maxMessagesPerFrame);
  ReadCount(config, "MaxQueuedBytes", settings.maxQueuedBytes);
  ReadCount(config, "MaxSendQueueBytes", settings.maxSendQueueBytes);
  ReadSeconds(config, "KeepAliveSeconds", settings.keepAliveInterval);
  ReadSeconds(config, "ConnectTimeoutSeconds", settings.connectTimeout);
  ReadSeconds(config, "CloseTimeoutSeconds", settings.closeTimeout);
  return settings;
}

}  // namespace Game
