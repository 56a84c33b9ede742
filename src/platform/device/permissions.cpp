/*
 * Converts permission states to and from their names, with parsing built on ToString so the two
 * cannot disagree.
 */
#include "platform/device/permissions.h"

namespace gh {

std::string_view ToString(PermissionState state) {
  switch (state) {
    case PermissionState::Denied:
      return "Denied";
    case PermissionState::Granted:
      return "Granted";
    case PermissionState::ShouldAsk:
      return "ShouldAsk";
  }
  // Reached only by a value outside the enumeration, which then reads as not granted.
  return "Denied";
}

std::optional<PermissionState> ParsePermissionState(std::string_view text) {
  for (auto state : {PermissionState::Denied, PermissionState::Granted, PermissionState::ShouldAsk})
    if (ToString(state) == text) return state;
  return std::nullopt;
}

}  // namespace gh
