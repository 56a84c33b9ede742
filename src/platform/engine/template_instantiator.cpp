/*
 * Builds a tree of game objects from a JSON template. Instantiate finds the description, Build
 * recurses through children and nested templates, and ApplyObjectFields sets the plain object
 * fields; a Context carries the root, the base for paths and the postponed actions through it all.
 * The root stays inactive until the tree is complete and the postponed actions have run, and only
 * then takes its active state. If building fails, the partly built tree is destroyed and the
 * exception passed on.
 */
#include "platform/engine/template_instantiator.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"

namespace gh {

class TemplateInstantiator::Context : public FieldContext {
 public:
  Context(std::string templateName) : templateName_(std::move(templateName)) {}

  // Paths start at the root of the template being built: a nested
  // template's references stay those of the template on its own.
  GameObject& Resolve(std::string_view path) override {
    GameObject& from = base ? *base : *root;
    if (path.empty() || path == ".") return from;
    Transform* t = from.transform().Find(path);
    if (!t) throw FieldError("no object at path '" + std::string(path) + "' in the instance");
    return t->gameObject();
  }
  void Defer(std::function<void()> action) override {
    // The action is stored with the field's location and the base in force now, because by the
    // time it runs both will have moved on.
    deferred.push_back({std::move(action), where, base});
  }

  [[noreturn]] void Fail(const std::string& location, const std::string& what) const {
    throw TemplateError("template '" + templateName_ + "'" + (location.empty() ? "" : ", " + location) + ": " +
                        what);
  }

  struct Deferred {
    std::function<void()> action;
    std::string where;
    GameObject* base = nullptr;
  };
  GameObject* root = nullptr;
  GameObject* base = nullptr;  // root of the nested template being built; null: the instance root
  std::vector<Deferred> deferred;
  std::string where;

 private:
  std::string templateName_;
};

namespace {

const nlohmann::json* Member(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

}  // namespace

GameObject& TemplateInstantiator::Instantiate(std::string_view templateName, Transform* parent) {
  const nlohmann::json* description = world_.templates().Find(templateName);
  if (!description) throw TemplateError("unknown template '" + std::string(templateName) + "'");
  Context context{std::string(templateName)};
  GameObject* root = nullptr;
  try {
    root = &Build(*description, nullptr, parent, "", context, 0);
    // These wait until the whole tree exists, so a path may name an object that is built after the
    // one holding the field.
    for (auto& d : context.deferred) {
      context.base = d.base;
      try {
        d.action();
      } catch (const FieldError& e) {
        context.Fail(d.where, e.what());
      }
    }
  } catch (...) {
    if (context.root) world_.DestroyImmediate(*context.root);
    throw;
  }
  // Activate as the template says; Awake and OnEnable run now.
  const nlohmann::json* active = Member(*description, "active");
  // The root's flag is read here because Build skips it; a missing or non-boolean value counts as
  // active.
  root->SetActive(!active || !active->is_boolean() || active->get<bool>());
  return *root;
}

GameObject& TemplateInstantiator::Build(const nlohmann::json& description, const nlohmann::json* overrides,
                                        Transform* parent, const std::string& path, Context& context,
                                        int depth) {
  // The root has depth 0 and plain children count too, so 33 levels are allowed. Without the limit
  // a template that contains itself would recurse until the stack ran out.
  if (depth > 32) context.Fail("object '" + path + "'", "templates nest too deep (a template includes itself?)");
  if (!description.is_object()) context.Fail("object '" + path + "'", "an object description must be a JSON object");

  std::string name = "GameObject";
  // The overrides win over the template and the template over the default: a nested template named
  // "Fish" and placed with the name "Shark" gives "Shark", with a path such as "Tank/Shark".
  if (const auto* n = Member(description, "name"); n && n->is_string()) name = n->get<std::string>();
  if (overrides)
    if (const auto* n = Member(*overrides, "name"); n && n->is_string()) name = n->get<std::string>();
  std::string objectPath = path.empty() ? name : path + "/" + name;

  GameObject& object = world_.CreateGameObject(name);
  if (!context.root) {
    context.root = &object;
    object.SetActive(false);  // nothing wakes until the instance is complete
    if (parent) object.transform().SetParent(parent, false);
  } else if (parent) {
    object.transform().SetParent(parent, false);
  }

  // A nested template (the only kind of object built with overrides) resolves
  // its references from its own root.
  GameObject* outerBase = context.base;
  if (overrides) context.base = &object;

  ApplyObjectFields(object, description, objectPath, context);
  // Applied second so that the placing entry wins field by field: a scale given there replaces the
  // template's, while a position it leaves out stays as the template set it.
  if (overrides) ApplyObjectFields(object, *overrides, objectPath, context);
  if (&object != context.root) {
    bool active = true;
    // The last boolean found wins: false in the template and true in the overrides gives true, and
    // overrides without the key change nothing.
    for (const auto* source : {&description, overrides})
      if (source)
        if (const auto* a = Member(*source, "active"); a && a->is_boolean()) active = a->get<bool>();
    object.SetActive(active);
  }

  // Components and children come from the description alone; an entry that places a template can
  // change only its name, active state and object fields.
  if (const auto* components = Member(description, "components")) {
    if (!components->is_array()) context.Fail("object '" + objectPath + "'", "\"components\" must be an array");
    for (const auto& c : *components) {
      const auto* type = Member(c, "type");
      if (!type || !type->is_string())
        context.Fail("object '" + objectPath + "'", "each component needs a string \"type\"");
      std::string typeName = type->get<std::string>();
      const ComponentTypeInfo* info = world_.components().Find(typeName);
      if (!info) context.Fail("object '" + objectPath + "'", "unknown component type '" + typeName + "'");
      std::unique_ptr<Component> component = info->Create();
      component->typeName_ = typeName;
      if (const auto* enabled = Member(c, "enabled"); enabled && enabled->is_boolean())
        component->enabled_ = enabled->get<bool>();
      Component& added = object.AddComponent(std::move(component));
      if (const auto* fields = Member(c, "fields")) {
        if (!fields->is_object())
          context.Fail("object '" + objectPath + "', component '" + typeName + "'", "\"fields\" must be an object");
        // nlohmann::json keeps object keys sorted, so fields are set in key order, not in the
        // order written.
        for (const auto& [fieldName, value] : fields->items()) {
          std::string where = "object '" + objectPath + "', component '" + typeName + "', field '" + fieldName + "'";
          const auto* setter = info->FindField(fieldName);
          if (!setter) context.Fail(where, "unknown field");
          // Defer copies this, so an error in a postponed action still names this field.
          context.where = where;
          try {
            (*setter)(added, value, context);
          } catch (const FieldError& e) {
            context.Fail(where, e.what());
          } catch (const nlohmann::json::exception& e) {
            context.Fail(where, e.what());
          }
        }
      }
    }
  }

  if (const auto* children = Member(description, "children")) {
    if (!children->is_array()) context.Fail("object '" + objectPath + "'", "\"children\" must be an array");
    for (const auto& child : *children) {
      // An entry with "template" is itself passed on as the overrides of the template it names.
      // One that is no object has no such key and is rejected by the nested Build.
      if (const auto* t = Member(child, "template")) {
        if (!t->is_string()) context.Fail("object '" + objectPath + "'", "\"template\" must be a string");
        const auto* nested = world_.templates().Find(t->get<std::string>());
        if (!nested)
          context.Fail("object '" + objectPath + "'", "unknown template '" + t->get<std::string>() + "'");
        Build(*nested, &child, &object.transform(), objectPath, context, depth + 1);
      } else {
        Build(child, nullptr, &object.transform(), objectPath, context, depth + 1);
      }
    }
  }
  context.base = outerBase;
  return object;
}

void TemplateInstantiator::ApplyObjectFields(GameObject& object, const nlohmann::json& description,
                                             const std::string& path, Context& context) {
  std::string where = "object '" + path + "'";
  // An absent key leaves the object's value alone, which is what lets the same code apply a
  // template and then its overrides. A FieldError gains the object path and key on its way out.
  auto read = [&](const char* key, auto reader) {
    if (const auto* v = Member(description, key)) {
      try {
        reader(*v);
      } catch (const FieldError& e) {
        context.Fail(where + ", field '" + key + "'", e.what());
      }
    }
  };
  read("tag", [&](const nlohmann::json& v) {
    if (!v.is_string()) field::Expected("a string", v);
    object.SetTag(v.get<std::string>());
  });
  read("layer", [&](const nlohmann::json& v) {
    // A name goes through the world's layer table, while a number is used directly after the range
    // check: 31 passes, 32 is refused.
    if (v.is_string()) {
      object.SetLayer(world_.layers().Define(v.get<std::string>()));
    } else if (v.is_number_integer()) {
      int layer = v.get<int>();
      if (layer < 0 || layer > 31) throw FieldError("layer must be 0..31");
      object.SetLayer(layer);
    } else {
      field::Expected("a layer number or name", v);
    }
  });
  read("position", [&](const nlohmann::json& v) {
    object.transform().SetLocalPosition(field::Reader<Vec3>::Read(v, context));
  });
  read("rotation", [&](const nlohmann::json& v) {
    object.transform().SetLocalRotation(field::Reader<Quat>::Read(v, context));
  });
  read("scale", [&](const nlohmann::json& v) {
    object.transform().SetLocalScale(field::Reader<Vec3>::Read(v, context));
  });
}

}  // namespace gh
