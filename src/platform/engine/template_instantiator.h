#pragma once
// Builds a game object hierarchy from a template: objects are made inactive,
// components created and their fields set, references resolved, and only then
// is the root activated, so every Awake sees a complete instance.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gh {

class World;
class GameObject;
class Transform;

class TemplateInstantiator {
 public:
  explicit TemplateInstantiator(World& world) : world_(world) {}
  // Throws TemplateError naming the template, the object and the field.
  GameObject& Instantiate(std::string_view templateName, Transform* parent);

 private:
  class Context;
  GameObject& Build(const nlohmann::json& description, const nlohmann::json* overrides, Transform* parent,
                    const std::string& path, Context& context, int depth);
  void ApplyObjectFields(GameObject& object, const nlohmann::json& description, const std::string& path,
                         Context& context);

  World& world_;
};

}  // namespace gh
