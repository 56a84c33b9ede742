#pragma once
// Runtime permissions of the device. On Android they come from the system
// dialogues; the desktop stand-in answers from a setting, and the null one
// denies everything (tests and headless runs pick what they need).
#include <optional>
#include <string_view>

namespace gh {

enum class PermissionState { Denied = 0, Granted = 1, ShouldAsk = 2 };

// "Denied", "Granted" or "ShouldAsk".
std::string_view ToString(PermissionState state);
// Inverse of ToString; nullopt for any other text.
std::optional<PermissionState> ParsePermissionState(std::string_view text);

enum class Permission { ReadImages };

class Permissions {
 public:
  virtual ~Permissions() = default;
  virtual PermissionState Check(Permission permission) = 0;
  // Asks the user (on the device a system dialogue) and answers the state after it.
  virtual PermissionState Request(Permission permission) = 0;
};

class NullPermissions : public Permissions {
 public:
  PermissionState Check(Permission) override { return PermissionState::Denied; }
  PermissionState Request(Permission) override { return PermissionState::Denied; }
};

}  // namespace gh
