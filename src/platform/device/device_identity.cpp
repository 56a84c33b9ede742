/*
 * Holds the device's identifiers and consent flag for a world. Configure fills them from the
 * configuration through Set, and the engine identifier falls back to a hash of the machine id.
 * That fallback also initialises the member, so the identifier is never empty.
 */
#include "platform/device/device_identity.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"
#include "platform/render/scene_singleton.h"

namespace gh {

namespace {

std::uint64_t Fnv1a(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = seed;
  // Reading bytes as unsigned char keeps values above 127 from being sign-extended into the upper
  // bits of the hash. The multiplication wraps modulo 2^64.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A missing or unreadable file gives an empty string, which lets the caller try the next source.
std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

}  // namespace

DeviceIdentity& DeviceIdentity::Of(World& world) {
  return SceneSingletonOf<DeviceIdentity>(world, "DeviceIdentity");
}

void DeviceIdentity::Awake() {
  ClaimSceneSingleton(*this);
}
void DeviceIdentity::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

void DeviceIdentity::Configure(const ConfigDataSet& config) {
  Set(DesktopEngineDeviceId(), config.Value<std::string>("Device", "Oaid", ""),
      config.Value<int>("Device", "SdkVersion", 30));
  privacyAuthorized_ = config.Value<bool>("Device", "PrivacyAuthorized", false);
}

// Leaves the consent flag as it was; only an empty engine identifier is replaced, an empty OAID is
// kept.
void DeviceIdentity::Set(std::string engineDeviceId, std::string oaid, int sdkVersion) {
  engineDeviceId_ = engineDeviceId.empty() ? DesktopEngineDeviceId() : std::move(engineDeviceId);
  oaid_ = std::move(oaid);
  sdkVersion_ = sdkVersion;
}

std::string DeviceIdentity::Oaid(int minSdkVersion) const {
  // With version 30 reported, a minimum of 29 gives the OAID and 31 gives "".
  return sdkVersion_ >= minSdkVersion ? oaid_ : std::string();
}

std::string DeviceIdentity::DesktopEngineDeviceId() {
  // Hashed, so the identifier does not reveal the machine id it comes from.
  std::string source = ReadFirstLine("/etc/machine-id");
  if (source.empty()) source = ReadFirstLine("/var/lib/dbus/machine-id");
  if (source.empty()) source = "gamehost-desktop";
  // Two 64-bit hashes of 16 hex digits each, plus the terminator. Different seeds make the halves
  // differ.
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(source, 14695981039346656037ull)),
                static_cast<unsigned long long>(Fnv1a(source, 0x9e3779b97f4a7c15ull)));
  return hex;
}

}  // namespace gh
