#pragma once
// What a state has bound, as the builders registered it: modules in the
// order they received their first entry, their classes (with bases, static
// classes and enumerations told apart), every member with its kind and
// signatures, module functions and the callback kinds whose factories sit
// in each module. The generated Lua API reference (`gamehost api`) and the
// registry's own checks read it.
//
// Recording costs names and function pointers only: type names are resolved
// when the listing is read, by then every class and kind is known (a base
// may be bound after the classes derived from it).
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace gh::lua {

class Context;
struct ClassInfo;

// A type as scripts see it ("int", "Vector3", "Engine.Transform",
// "System.Action"), named against the bindings of a state. Types no
// binding knows read "unbound:<C++ type>".
using TypeNamer = std::string (*)(const Context& context);

struct ApiParam {
  TypeNamer type = nullptr;
  const std::type_info* hostClass = nullptr;  // a host object parameter: its class
};

// One callable: its parameters from the first Lua argument on, and its
// results (several for out parameters).
struct ApiSignature {
  std::vector<ApiParam> params;
  std::vector<TypeNamer> results;
  bool raw = false;  // a Lua C function doing its own stack work: arguments unknown
};
using SignatureMaker = ApiSignature (*)();

enum class MemberKind : std::uint8_t {
  Function,        // on a class table or module: Class.F(...) or obj:F(...)
  Constructor,     // "New"
  Property,        // of instances
  StaticProperty,  // of the class table
  Event,           // of instances: e = e + f, e = e - f, e = f, e = nil
  StaticEvent,
  Constant,  // a fixed value (enumeration values among them)
};

struct ApiMember {
  std::string name;
  MemberKind kind = MemberKind::Function;
  std::vector<SignatureMaker> overloads;  // functions and constructors
  TypeNamer type = nullptr;               // properties, events (their handler), constants
  bool writable = false;                  // properties
  std::string value;                      // constants, as text

  static ApiMember Callable(std::string name, MemberKind kind,
                            std::vector<SignatureMaker> overloads) {
    ApiMember m;
    m.name = std::move(name), m.kind = kind, m.overloads = std::move(overloads);
    return m;
  }
  static ApiMember Typed(std::string name, MemberKind kind, TypeNamer type, bool writable = false) {
    ApiMember m;
    m.name = std::move(name), m.kind = kind, m.type = type, m.writable = writable;
    return m;
  }
  static ApiMember Constant(std::string name, TypeNamer type, std::string value) {
    ApiMember m = Typed(std::move(name), MemberKind::Constant, type);
    m.value = std::move(value);
    return m;
  }
};

struct ApiClass {
  const ClassInfo* info = nullptr;  // names, base, C++ type (none for static classes)
  std::string module;
  bool isStatic = false;  // a library of functions
  bool isEnum = false;
  std::vector<ApiMember> members;

  const ApiMember* Find(std::string_view name) const;
};

struct ApiCallbackKind {
  std::string module;
  std::string name;      // "Action_int"
  std::string fullName;  // "System.Action_int"
  std::type_index kind;  // typeid(gh::Callback<Sig>)
  SignatureMaker signature = nullptr;
  int registrations = 1;  // more than one: registered twice (a mistake)
};

struct ApiModule {
  std::string path;  // "" for the global table
  std::vector<const ApiClass*> classes;
  std::vector<ApiMember> functions;  // module-level functions and constants
  std::vector<const ApiCallbackKind*> callbackKinds;
};

class Catalogue {
 public:
  Catalogue() = default;
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // A class placed in `module` (again: the same record).
  ApiClass& AddClass(const ClassInfo& info, std::string_view module, bool isStatic);
  void MarkEnum(const ClassInfo& info, const std::type_info& type);
  // Adds a member, or replaces the one of that name and kind group (binding
  // a name again replaces it in Lua too).
  void AddMember(const ClassInfo& owner, ApiMember member);
  // One more overload of "New".
  void AddConstructor(const ClassInfo& owner, SignatureMaker signature);
  void AddModuleMember(std::string_view module, ApiMember member);
  const ApiCallbackKind& AddCallbackKind(std::string_view module, std::string_view name,
                                         std::type_index kind, SignatureMaker signature);

  const std::deque<ApiModule>& modules() const { return modules_; }
  const ApiModule* FindModule(std::string_view path) const;
  const ApiClass* FindClass(const ClassInfo& info) const;
  // A class by its full Lua name ("Game.GameSocket").
  const ApiClass* FindClass(std::string_view fullName) const;
  const ApiClass* FindEnum(const std::type_info& type) const;
  const std::deque<ApiCallbackKind>& callbackKinds() const { return kinds_; }
  const ApiCallbackKind* FindCallbackKind(std::string_view fullName) const;

 private:
  ApiModule& ModuleFor(std::string_view path);

  std::deque<ApiModule> modules_;
  std::unordered_map<std::string, ApiModule*> modulesByPath_;
  std::deque<ApiClass> classes_;
  std::unordered_map<const ClassInfo*, ApiClass*> classesByInfo_;
  std::unordered_map<std::type_index, ApiClass*> enums_;
  std::deque<ApiCallbackKind> kinds_;
};

// For type namers: the names of bound classes, enumerations and callback
// kinds, with what to say when none is bound.
std::string ApiClassName(const Context& context, const std::type_info& type);
std::string ApiEnumName(const Context& context, const std::type_info& type,
                        std::string_view otherwise);
std::string ApiCallbackName(const Context& context, std::type_index kind,
                            const std::string& otherwise);
std::string ApiUnbound(const std::type_info& type);

}  // namespace gh::lua
