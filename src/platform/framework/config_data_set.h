#pragma once
// The framework's configuration data set: entries looked up by string key
// ("Language", "Patch", "Game", ...), read from a JSON configuration file.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace gh {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConfigDataSet {
 public:
  ConfigDataSet() : root_(nlohmann::json::object()) {}
  explicit ConfigDataSet(nlohmann::json root);

  // Throws ConfigError naming the file and what is wrong.
  static ConfigDataSet FromFile(const std::filesystem::path& file);
  static ConfigDataSet FromText(std::string_view text, std::string_view sourceName = "<text>");
  // Built-in development configuration (a local back end on loopback).
  static ConfigDataSet Defaults();

  const nlohmann::json* Find(std::string_view entry) const;
  // Throws ConfigError when the entry is missing.
  const nlohmann::json& Get(std::string_view entry) const;
  bool Has(std::string_view entry) const { return Find(entry) != nullptr; }

  // entry.field when present and of type T, else `fallback`.
  template <class T>
  T Value(std::string_view entry, std::string_view field, T fallback) const {
    const nlohmann::json* e = Find(entry);
    if (!e || !e->is_object()) return fallback;
    auto it = e->find(std::string(field));
    if (it == e->end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) return fallback;
    } else if constexpr (std::is_arithmetic_v<T>) {
      if (!it->is_number()) return fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) return fallback;
    }
    try {
      return it->template get<T>();
    } catch (const nlohmann::json::exception&) {
      return fallback;
    }
  }
  // entry.field as a string; throws ConfigError naming "entry.field" when missing or not a string.
  std::string RequireString(std::string_view entry, std::string_view field) const;

  void Set(std::string_view entry, nlohmann::json value) { root_[std::string(entry)] = std::move(value); }
  const nlohmann::json& raw() const { return root_; }

 private:
  nlohmann::json root_;
};

}  // namespace gh
