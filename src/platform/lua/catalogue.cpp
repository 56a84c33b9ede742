/*
 * Records what is bound into Lua, as modules, classes, members and callback kinds, and answers
 * lookups by path, class, type or full name. The Add methods fill the lists, while maps and module
 * entries point into them, so the containers of modules, classes and kinds must keep their
 * elements at fixed addresses as they grow. A class has to be added before its members,
 * constructors or enum mark, which are otherwise dropped silently. The free functions at the end
 * turn C++ types into API names, with a fallback for types that have none.
 */
#include "platform/lua/catalogue.h"

#include <algorithm>

#include "platform/lua/context.h"

namespace gh::lua {
namespace {

// Instance members live apart from class-table members: one name may be both.
bool OfInstances(MemberKind kind) {
  return kind == MemberKind::Property || kind == MemberKind::Event;
}

// Replaces in place, so a member recorded again keeps its position in the list. An Event "New" and
// a Constructor "New" both stay, but a second Property of one name takes the place of the first.
void Merge(std::vector<ApiMember>& members, ApiMember member) {
  auto same = std::find_if(members.begin(), members.end(), [&](const ApiMember& m) {
    return m.name == member.name && OfInstances(m.kind) == OfInstances(member.kind);
  });
  if (same != members.end())
    *same = std::move(member);
  else
    members.push_back(std::move(member));
}

}  // namespace

// When an instance member and a class-table member share the name, the one recorded first is
// found. The pointer leads into a vector and is good only until a member is added.
const ApiMember* ApiClass::Find(std::string_view name) const {
  for (const ApiMember& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

// Creates the module on first use; FindModule is the lookup that leaves the catalogue unchanged.
ApiModule& Catalogue::ModuleFor(std::string_view path) {
  auto it = modulesByPath_.find(std::string(path));
  if (it != modulesByPath_.end()) return *it->second;
  ApiModule& module = modules_.emplace_back();
  module.path = std::string(path);
  modulesByPath_.emplace(module.path, &module);
  return module;
}

// Classes are keyed by the address of their ClassInfo, which must therefore outlive the
// catalogue's use of it. For a class already present, module and isStatic are ignored.
ApiClass& Catalogue::AddClass(const ClassInfo& info, std::string_view module, bool isStatic) {
  auto it = classesByInfo_.find(&info);
  if (it != classesByInfo_.end()) return *it->second;
  ApiClass& cls = classes_.emplace_back();
  cls.info = &info;
  cls.module = std::string(module);
  cls.isStatic = isStatic;
  classesByInfo_.emplace(&info, &cls);
  ModuleFor(module).classes.push_back(&cls);
  return cls;
}

void Catalogue::MarkEnum(const ClassInfo& info, const std::type_info& type) {
  auto it = classesByInfo_.find(&info);
  if (it == classesByInfo_.end()) return;
  it->second->isEnum = true;
  enums_[std::type_index(type)] = it->second;
}

void Catalogue::AddMember(const ClassInfo& owner, ApiMember member) {
  auto it = classesByInfo_.find(&owner);
  if (it != classesByInfo_.end()) Merge(it->second->members, std::move(member));
}

// Constructors do not go through Merge, which would replace the earlier one. Two calls for a class
// leave a single Constructor member, with the second signature appended to its overloads.
void Catalogue::AddConstructor(const ClassInfo& owner, SignatureMaker signature) {
  auto it = classesByInfo_.find(&owner);
  if (it == classesByInfo_.end()) return;
  std::vector<ApiMember>& members = it->second->members;
  auto ctor = std::find_if(members.begin(), members.end(),
                           [](const ApiMember& m) { return m.kind == MemberKind::Constructor; });
  if (ctor == members.end())
    members.push_back(ApiMember::Callable("New", MemberKind::Constructor, {signature}));
  else
    ctor->overloads.push_back(signature);
}

void Catalogue::AddModuleMember(std::string_view module, ApiMember member) {
  Merge(ModuleFor(module).functions, std::move(member));
}

const ApiCallbackKind& Catalogue::AddCallbackKind(std::string_view module, std::string_view name,
                                                  std::type_index kind, SignatureMaker signature) {
  // "Tweening" and "TweenCallback" give "Tweening.TweenCallback"; with an empty module the name
  // stands alone, without a dot.
  std::string fullName =
      module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
  for (ApiCallbackKind& k : kinds_) {
    if (k.fullName == fullName) {
      // Registering a full name again updates the entry and counts it, so references to it stay
      // good and the module does not list it twice.
      ++k.registrations;
      k.kind = kind;
      k.signature = signature;
      return k;
    }
  }
  ApiCallbackKind& k = kinds_.emplace_back(ApiCallbackKind{
      std::string(module), std::string(name), std::move(fullName), kind, signature, 1});
  ModuleFor(module).callbackKinds.push_back(&k);
  return k;
}

const ApiModule* Catalogue::FindModule(std::string_view path) const {
  auto it = modulesByPath_.find(std::string(path));
  return it == modulesByPath_.end() ? nullptr : it->second;
}

const ApiClass* Catalogue::FindClass(const ClassInfo& info) const {
  auto it = classesByInfo_.find(&info);
  return it == classesByInfo_.end() ? nullptr : it->second;
}

const ApiClass* Catalogue::FindClass(std::string_view fullName) const {
  for (const ApiClass& c : classes_)
    if (c.info->fullName == fullName) return &c;
  return nullptr;
}

// Knows only types that MarkEnum accepted, that is, those whose class was already in the
// catalogue.
const ApiClass* Catalogue::FindEnum(const std::type_info& type) const {
  auto it = enums_.find(std::type_index(type));
  return it == enums_.end() ? nullptr : it->second;
}

const ApiCallbackKind* Catalogue::FindCallbackKind(std::string_view fullName) const {
  for (const ApiCallbackKind& k : kinds_)
    if (k.fullName == fullName) return &k;
  return nullptr;
}

std::string ApiUnbound(const std::type_info& type) {
  return "unbound:" + TypeName(type);
}

std::string ApiClassName(const Context& context, const std::type_info& type) {
  const ClassInfo* info = context.FindClass(type);
  // A ClassInfo may exist before its class is registered; until then the type counts as unbound.
  if (!info || !info->registered) return ApiUnbound(type);
  return info->DisplayName();
}

std::string ApiEnumName(const Context& context, const std::type_info& type,
                        std::string_view otherwise) {
  const ApiClass* e = context.catalogue().FindEnum(type);
  return e ? e->info->fullName : std::string(otherwise);
}

// The lookup goes by C++ type alone, so kinds that share a signature cannot be told apart here.
std::string ApiCallbackName(const Context& context, std::type_index kind,
                            const std::string& otherwise) {
  const std::string* name = context.CallbackKindName(kind);
  return name ? *name : otherwise;
}

}  // namespace gh::lua
