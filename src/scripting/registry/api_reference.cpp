/*
 * Turns the binding catalogue of a Lua context into one Markdown document. RenderApiReference
 * writes a fixed introduction and the list of modules, then Module, Class and Member descend
 * through the catalogue, appending to one string stream. Params and Results turn signatures into
 * text, and Code wraps it in backticks. Nothing is sorted here: the output keeps the catalogue's
 * order.
 */
#include "scripting/registry/api_reference.h"

#include <sstream>
#include <string_view>

#include "platform/lua/context.h"
#include "platform/lua/state.h"

namespace Game {
namespace {

using gh::lua::ApiClass;
using gh::lua::ApiMember;
using gh::lua::ApiModule;
using gh::lua::ApiSignature;
using gh::lua::Context;
using gh::lua::MemberKind;

// Appends rather than "`" + text + "`": GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
std::string Code(std::string_view text) {
  std::string code;
  // Room for the text and both backticks, so the appends need no further allocation.
  code.reserve(text.size() + 2);
  code += '`';
  code += text;
  code += '`';
  return code;
}

std::string ModuleTitle(const ApiModule& m) {
  return m.path.empty() ? "the global table" : Code(m.path);
}

// Whether a function of `cls` takes its object first (called obj:F(...)).
bool IsMethod(const Context& context, const ApiClass& cls, const ApiSignature& s) {
  // A static class has no objects, so its functions are written with a dot even when the first
  // parameter is a host class.
  if (s.params.empty() || !s.params.front().hostClass || cls.isStatic) return false;
  // The lookup gives null for a class the context does not know; the function then counts as a
  // plain one. IsA also accepts a first parameter of a base class of cls.
  const gh::lua::ClassInfo* self = context.FindClass(*s.params.front().hostClass);
  return self && cls.info->IsA(self);
}

// Passing 1 as first leaves out the object of a method: (Fish, int) gives "int". The comma test
// compares with first too, so the shortened list does not begin with a comma.
std::string Params(const Context& context, const ApiSignature& s, size_t first) {
  if (s.raw) return "...";
  std::string out;
  for (size_t i = first; i < s.params.size(); ++i) {
    if (i > first) out += ", ";
    out += s.params[i].type(context);
  }
  return out;
}

// The arrow is part of the returned text, so a call without results simply ends at its closing
// bracket. Two results read " -> int, string".
std::string Results(const Context& context, const ApiSignature& s) {
  if (s.raw || s.results.empty()) return "";
  std::string out = " -> ";
  for (size_t i = 0; i < s.results.size(); ++i) {
    if (i) out += ", ";
    out += s.results[i](context);
  }
  return out;
}

// "Class.F(int) -> string" or "obj:F(int)", one line per overload.
void Callables(std::ostringstream& out, const Context& context, const ApiClass* cls,
               const std::string& owner, const ApiMember& m) {
  for (auto make : m.overloads) {
    ApiSignature s = make();
    // Decided for each overload, so one name can appear both as obj:F(...) and as Class.F(...).
    // Module passes a null cls for free functions, which makes them dotted.
    bool method = cls && IsMethod(context, *cls, s);
    std::string call = (method ? "obj:" : owner + ".") + m.name + "(" +
                       Params(context, s, method ? 1 : 0) + ")" + Results(context, s);
    out << "- " << Code(call) << (m.kind == MemberKind::Constructor ? " (constructor)" : "")
        << "\n";
  }
}

void Member(std::ostringstream& out, const Context& context, const ApiClass& cls,
            const ApiMember& m) {
  const std::string& owner = cls.info->fullName;
  switch (m.kind) {
    case MemberKind::Function:
    case MemberKind::Constructor:
      Callables(out, context, &cls, owner, m);
      break;
    // Members reached through an object are written after "obj", static ones and constants after
    // the full class name.
    case MemberKind::Property:
      out << "- " << Code("obj." + m.name + ": " + m.type(context))
          << (m.writable ? " (read/write)" : " (read-only)") << "\n";
      break;
    case MemberKind::StaticProperty:
      out << "- " << Code(owner + "." + m.name + ": " + m.type(context))
          << (m.writable ? " (read/write)" : " (read-only)") << "\n";
      break;
    case MemberKind::Event:
      out << "- " << Code("obj." + m.name) << " (event of " << Code(m.type(context)) << ")\n";
      break;
    case MemberKind::StaticEvent:
      out << "- " << Code(owner + "." + m.name) << " (event of " << Code(m.type(context)) << ")\n";
      break;
    case MemberKind::Constant:
      out << "- " << Code(owner + "." + m.name + " = " + m.value) << "\n";
      break;
  }
}

void Class(std::ostringstream& out, const Context& context, const ApiClass& cls) {
  const gh::lua::ClassInfo& info = *cls.info;
  out << "\n### " << Code(info.fullName);
  // The enumeration flag is tested first, so a class with both flags is labelled as an
  // enumeration.
  if (cls.isEnum)
    out << " (enumeration)";
  else if (cls.isStatic)
    out << " (static)";
  out << "\n\n";
  if (info.base) out << "Base: " << Code(info.base->DisplayName()) << "\n\n";
  if (cls.members.empty()) out << "No members of its own.\n";
  for (const ApiMember& m : cls.members) Member(out, context, cls, m);
}

void Module(std::ostringstream& out, const Context& context, const ApiModule& m) {
  out << "\n## " << ModuleTitle(m) << "\n";
  for (const gh::lua::ApiCallbackKind* k : m.callbackKinds) {
    ApiSignature s = k->signature();
    // First is 0 here because a callback has no leading object to leave out: Comparison_int, bound
    // as int(int, int), shows both parameters and its result.
    out << "- " << Code(k->fullName + "(f [, self])") << " makes a callback "
        << Code("function(" + Params(context, s, 0) + ")" + Results(context, s)) << "\n";
  }
  for (const ApiMember& f : m.functions) {
    // Constants are written here, not by Callables, as they have a value and no overloads. The
    // global table has an empty path, so the dot goes with it.
    if (f.kind == MemberKind::Constant)
      out << "- " << Code((m.path.empty() ? "" : m.path + ".") + f.name + " = " + f.value) << "\n";
    else
      Callables(out, context, nullptr, m.path, f);
  }
  for (const ApiClass* cls : m.classes) Class(out, context, *cls);
}

}  // namespace

std::string RenderApiReference(const Context& context) {
  std::ostringstream out;
  out << "# Lua API reference\n\n"
         "Generated from the host's bindings by `gamehost api > docs/lua-api.md`: regenerate it\n"
         "whenever a binding changes (a test fails while it is stale). Modules appear in the\n"
         "order they are bound.\n\n"
         "Notation: `Class.F(int, string) -> boolean` is called with a dot, `obj:F(...)` with a\n"
         "colon on an object of the class (or of a class derived from it); `T?` may be nil or\n"
         "left out at the end; `T[]` is an array table; several results come back as several\n"
         "values; `...` marks a function that reads its arguments itself. Vectors, quaternions\n"
         "and colours are tables (`{x =, y =, z =}`, `{r =, g =, b =, a =}`), `bytes` are Lua\n"
         "strings. Every class answers `tostring` and compares its objects with `==`. A\n"
         "callback parameter takes a plain function, a callback its kind's factory made, or\n"
         "nil.\n";
  out << "\nModules:";
  // A space before the first name and a comma before each later one, so the list needs no
  // trimming.
  const char* separator = " ";
  for (const ApiModule& m : context.catalogue().modules()) {
    out << separator << (m.path.empty() ? std::string("(global)") : Code(m.path));
    separator = ", ";
  }
  out << ".\n";
  // A second pass over the same modules, so the sections follow the order of the list above.
  for (const ApiModule& m : context.catalogue().modules()) Module(out, context, m);
  return out.str();
}

}  // namespace Game
