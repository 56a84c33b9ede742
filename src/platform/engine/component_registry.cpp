/*
 * Checks JSON values as they become field values, and looks up component types and their setters
 * by name. A type found in the registry supplies both the new component and the setters that fill
 * it from JSON. A value of the wrong shape throws FieldError through Expected, whereas an unknown
 * name gives a null pointer.
 */
#include "platform/engine/component_registry.h"

namespace gh {
namespace field {

const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

void Expected(const char* what, const Json& got) {
  throw FieldError(std::string("expected ") + what + ", got " + JsonTypeName(got));
}

float ReadComponent(const Json& j, size_t i, size_t n, const char* what) {
  // The length is checked on every call, so j[i] stays in range as long as i is below n.
  if (!j.is_array() || j.size() != n) Expected(what, j);
  if (!j[i].is_number()) Expected(what, j);
  return j[i].get<float>();
}

Color Reader<Color>::Read(const Json& j, FieldContext&) {
  const char* w = "a colour: an array of 3 or 4 numbers";
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Expected(w, j);
  for (const auto& v : j)
    if (!v.is_number()) Expected(w, j);
  // Without a fourth number alpha is 1, so [1, 0, 0] gives (1, 0, 0, 1).
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
}

std::string RefPath(const Json& j) {
  // The contains test must come first, because [] on a const object requires the key to exist.
  if (j.is_object() && j.contains("ref") && j["ref"].is_string()) return j["ref"].get<std::string>();
  Expected("a reference {\"ref\": \"path\"}", j);
}

}  // namespace field

std::unique_ptr<Component> ComponentTypeInfo::Create() const {
  auto component = factory_();
  return component;
}

const ComponentTypeInfo::Setter* ComponentTypeInfo::FindField(std::string_view field) const {
  auto it = fields_.find(field);
  return it == fields_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentTypeInfo::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& [n, s] : fields_) names.push_back(n);
  return names;
}

ComponentTypeInfo& ComponentRegistry::Add(std::string name, ComponentTypeInfo::Factory factory) {
  auto info = std::make_unique<ComponentTypeInfo>(name, std::move(factory));
  auto& ref = *info;
  // Adding a name again destroys the earlier info, so a ComponentType still pointing at it must
  // not be used afterwards.
  types_[std::move(name)] = std::move(info);
  return ref;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [n, t] : types_) names.push_back(n);
  return names;
}

}  // namespace gh
