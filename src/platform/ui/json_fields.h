#pragma once
// Typed reads of optional fields of package descriptions. A field of the
// wrong type is a PackageError naming it; a missing one gives the default.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/math/math.h"
#include "platform/ui/package_error.h"

namespace gh::ui::json_fields {

inline const nlohmann::json* Find(const nlohmann::json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] inline void WrongType(std::string_view key, std::string_view expected) {
  throw PackageError("field '" + std::string(key) + "' must be " + std::string(expected));
}

inline float Number(const nlohmann::json& j, std::string_view key, float fallback) {
  const nlohmann::json* v = Find(j, key);
  if (!v) return fallback;
  if (!v->is_number()) WrongType(key, "a number");
  double d = v->get<double>();
  if (!(d > -1e9 && d < 1e9)) WrongType(key, "a number between -1e9 and 1e9");
  return static_cast<float>(d);
}

inline int Integer(const nlohmann::json& j, std::string_view key, int fallback) {
  return static_cast<int>(Number(j, key, static_cast<float>(fallback)));
}

inline bool Boolean(const nlohmann::json& j, std::string_view key, bool fallback) {
  const nlohmann::json* v = Find(j, key);
  if (!v) return fallback;
  if (!v->is_boolean()) WrongType(key, "true or false");
  return v->get<bool>();
}

inline std::string String(const nlohmann::json& j, std::string_view key,
                          std::string fallback = {}) {
  const nlohmann::json* v = Find(j, key);
  if (!v) return fallback;
  if (!v->is_string()) WrongType(key, "a string");
  return v->get<std::string>();
}

inline bool Has(const nlohmann::json& j, std::string_view key) {
  return Find(j, key) != nullptr;
}

// Finds several keys in one pass over a (small) object: cheaper than a
// lookup per key, most of which miss. found[i] is the value of keys[i]
// (null when absent or null).
template <size_t N>
void Scan(const nlohmann::json& j, const std::string_view (&keys)[N],
          const nlohmann::json* (&found)[N]) {
  for (auto& f : found) f = nullptr;
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    for (size_t i = 0; i < N; ++i)
      if (key.size() == keys[i].size() && key == keys[i]) {
        if (!it->is_null()) found[i] = &*it;
        break;
      }
  }
}

}  // namespace gh::ui::json_fields
