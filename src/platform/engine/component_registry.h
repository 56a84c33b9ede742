#pragma once
// Component classes known to templates: a factory per class name and the
// editor-set fields it accepts, each with a typed setter.
//
//   registry.Register<SphereCollider>("SphereCollider")
//       .Field("radius", &SphereCollider::radius)
//       .Field("center", &SphereCollider::center);
//
// Supported member types: bool, int, float, double, std::string, Vec2, Vec3,
// Vec4, Color, Quat (Euler degrees in JSON), enums (as numbers), vectors of
// those, and references to objects of the same instance (GameObject*, T* for
// a component class, and vectors of them) written as {"ref": "path/from/root"}.
// Anything else takes a custom setter.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/math/math.h"

namespace gh {

using Json = nlohmann::json;

// A bad template: the message names the template, the object and the field.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field setter can reach while an instance is built.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // The object at `path` below the instance root ("" or "." is the root).
  // Throws FieldError when missing.
  virtual GameObject& Resolve(std::string_view path) = 0;
  // Setters of references run after the whole instance exists.
  virtual void Defer(std::function<void()> action) = 0;
};

// Thrown by setters; the instantiator adds template, object and field names.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace field {

const char* JsonTypeName(const Json& j);
[[noreturn]] void Expected(const char* what, const Json& got);

template <class T>
struct Reader;

template <>
struct Reader<bool> {
  static bool Read(const Json& j, FieldContext&) {
    if (!j.is_boolean()) Expected("a boolean", j);
    return j.get<bool>();
  }
};
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct Reader<T> {
  static T Read(const Json& j, FieldContext&) {
    if (!j.is_number()) Expected("a number", j);
    if constexpr (std::is_integral_v<T>) {
      if (!j.is_number_integer() && !j.is_number_unsigned()) Expected("an integer", j);
    }
    return j.get<T>();
  }
};
template <class T>
requires std::is_enum_v<T>
struct Reader<T> {
  static T Read(const Json& j, FieldContext& c) {
    return static_cast<T>(Reader<std::underlying_type_t<T>>::Read(j, c));
  }
};
template <>
struct Reader<std::string> {
  static std::string Read(const Json& j, FieldContext&) {
    if (!j.is_string()) Expected("a string", j);
    return j.get<std::string>();
  }
};
float ReadComponent(const Json& j, size_t i, size_t n, const char* what);
template <>
struct Reader<Vec2> {
  static Vec2 Read(const Json& j, FieldContext&) {
    return {ReadComponent(j, 0, 2, "an array of 2 numbers"),
            ReadComponent(j, 1, 2, "an array of 2 numbers")};
  }
};
template <>
struct Reader<Vec3> {
  static Vec3 Read(const Json& j, FieldContext&) {
    const char* w = "an array of 3 numbers";
    return {ReadComponent(j, 0, 3, w), ReadComponent(j, 1, 3, w), ReadComponent(j, 2, 3, w)};
  }
};
template <>
struct Reader<Vec4> {
  static Vec4 Read(const Json& j, FieldContext&) {
    const char* w = "an array of 4 numbers";
    return {ReadComponent(j, 0, 4, w), ReadComponent(j, 1, 4, w), ReadComponent(j, 2, 4, w),
            ReadComponent(j, 3, 4, w)};
  }
};
template <>
struct Reader<Color> {
  static Color Read(const Json& j, FieldContext&);
};
template <>
struct Reader<Quat> {
  static Quat Read(const Json& j, FieldContext& c) { return math::Euler(Reader<Vec3>::Read(j, c)); }
};
template <class T>
struct Reader<std::vector<T>> {
  static std::vector<T> Read(const Json& j, FieldContext& c) {
    if (!j.is_array()) Expected("an array", j);
    std::vector<T> out;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        out.push_back(Reader<T>::Read(j[i], c));
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
    return out;
  }
};

std::string RefPath(const Json& j);

// References are resolved after the whole instance exists.
template <class T>
constexpr bool kIsRef = std::is_pointer_v<T> &&
                        (std::is_same_v<std::remove_pointer_t<T>, GameObject> ||
                         std::is_base_of_v<Component, std::remove_pointer_t<T>>);

template <class P>
P ResolveRef(const Json& j, FieldContext& c) {
  if (j.is_null()) return nullptr;
  GameObject& object = c.Resolve(RefPath(j));
  using T = std::remove_pointer_t<P>;
  if constexpr (std::is_same_v<T, GameObject>) {
    return &object;
  } else {
    T* component = object.GetComponent<T>();
    if (!component)
      throw FieldError("object '" + object.name() + "' has no component of the referenced type");
    return component;
  }
}

}  // namespace field

class ComponentTypeInfo {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  using Setter = std::function<void(Component&, const Json&, FieldContext&)>;

  ComponentTypeInfo(std::string name, Factory factory)
      : name_(std::move(name)), factory_(std::move(factory)) {}
  const std::string& name() const { return name_; }
  std::unique_ptr<Component> Create() const;
  const Setter* FindField(std::string_view field) const;
  std::vector<std::string> FieldNames() const;
  void AddField(std::string name, Setter setter) { fields_[std::move(name)] = std::move(setter); }

 private:
  std::string name_;
  Factory factory_;
  std::map<std::string, Setter, std::less<>> fields_;
};

template <class T>
class ComponentType {
 public:
  explicit ComponentType(ComponentTypeInfo& info) : info_(&info) {}

  template <class M>
  ComponentType& Field(std::string name, M T::*member) {
    info_->AddField(std::move(name), [member](Component& c, const Json& j, FieldContext& ctx) {
      T& self = static_cast<T&>(c);
      if constexpr (field::kIsRef<M>) {
        ctx.Defer([&self, member, j, &ctx] { self.*member = field::ResolveRef<M>(j, ctx); });
      } else if constexpr (requires { typename M::value_type; } &&
                           !std::is_same_v<M, std::string>) {
        using V = typename M::value_type;
        if constexpr (field::kIsRef<V>) {
          if (!j.is_array()) field::Expected("an array of references", j);
          ctx.Defer([&self, member, j, &ctx] {
            M out;
            for (const auto& item : j) out.push_back(field::ResolveRef<V>(item, ctx));
            self.*member = std::move(out);
          });
        } else {
          self.*member = field::Reader<M>::Read(j, ctx);
        }
      } else {
        self.*member = field::Reader<M>::Read(j, ctx);
      }
    });
    return *this;
  }

  // A setter of its own for anything the typed fields do not cover.
  ComponentType& Custom(std::string name,
                        std::function<void(T&, const Json&, FieldContext&)> setter) {
    info_->AddField(std::move(name),
                    [setter = std::move(setter)](Component& c, const Json& j, FieldContext& ctx) {
                      setter(static_cast<T&>(c), j, ctx);
                    });
    return *this;
  }

 private:
  ComponentTypeInfo* info_;
};

class ComponentRegistry {
 public:
  template <class T>
  ComponentType<T> Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(std::is_default_constructible_v<T>,
                  "template components need a parameterless constructor");
    auto& info = Add(std::move(name), [] {
      auto component = std::make_unique<T>();
      if constexpr (std::is_base_of_v<Behaviour, T>) component->SetHooks(Behaviour::HooksOf<T>());
      return std::unique_ptr<Component>(std::move(component));
    });
    return ComponentType<T>(info);
  }
  // Same, with a factory of its own.
  template <class T>
  ComponentType<T> Register(std::string name, std::function<std::unique_ptr<T>()> factory) {
    auto& info = Add(std::move(name), [factory = std::move(factory)] {
      return std::unique_ptr<Component>(factory());
    });
    return ComponentType<T>(info);
  }

  const ComponentTypeInfo* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  std::vector<std::string> Names() const;

 private:
  ComponentTypeInfo& Add(std::string name, ComponentTypeInfo::Factory factory);
  std::map<std::string, std::unique_ptr<ComponentTypeInfo>, std::less<>> types_;
};

}  // namespace gh
