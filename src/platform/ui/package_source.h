#pragma once
// Where the registry reads package files from (the UI module's package
// loader, or a test's table).
#include <optional>
#include <string>
#include <string_view>

namespace gh::ui {

class PackageSource {
 public:
  virtual ~PackageSource() = default;
  // The JSON text of the package, or nullopt when there is none.
  virtual std::optional<std::string> LoadPackage(std::string_view name) = 0;
};

}  // namespace gh::ui
