#pragma once
// Who the device is, as far as the user allows: the engine's device
// identifier, the advertising identifier (OAID) of the platform's
// advertising-id service, and the framework's privacy-consent flag that
// guards them.
//
// Identifiers are personal data: nothing here writes them to a log.
//
// On the desktop the engine identifier is derived from the machine id (so it
// stays the same between runs without naming the machine), and the OAID and
// the consent come from the configuration entry "Device": "Oaid" (string,
// default none), "SdkVersion" (the platform version the OAID service
// reports, default 30) and "PrivacyAuthorized" (bool, default false).
#include <string>

#include "platform/engine/component.h"

namespace gh {

class ConfigDataSet;
class World;

// One per world (a scene singleton), made with the desktop defaults on first use.
class DeviceIdentity : public Component {
 public:
  static DeviceIdentity& Of(World& world);

  void Configure(const ConfigDataSet& config);
  void Set(std::string engineDeviceId, std::string oaid, int sdkVersion);

  // The engine's unique identifier of this device (never empty).
  const std::string& engineDeviceId() const { return engineDeviceId_; }
  // The OAID when the platform reports at least `minSdkVersion`, else "".
  std::string Oaid(int minSdkVersion) const;

  // The user has accepted the privacy terms.
  bool privacyAuthorized() const { return privacyAuthorized_; }
  void SetPrivacyAuthorized(bool authorized) { privacyAuthorized_ = authorized; }

  // A stable identifier of this machine, or a fallback when it has none.
  static std::string DesktopEngineDeviceId();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::string engineDeviceId_ = DesktopEngineDeviceId();
  std::string oaid_;
  int sdkVersion_ = 30;
  bool privacyAuthorized_ = false;
};

}  // namespace gh
