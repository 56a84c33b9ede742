#pragma once
#include <stdexcept>
#include <string>

namespace gh::ui {

// A package that cannot be loaded or an item that cannot be built; the
// message names the package, item and field.
class PackageError : public std::runtime_error {
 public:
  explicit PackageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace gh::ui
