/*
 * Reads one element of a window's argument list as a text or an action by trying the accepted
 * types in turn. A missing or empty element gives none, while a present one of another type ends
 * in InvalidCast.
 */
#include "ui/window_args.h"

#include <memory>
#include <stdexcept>

#include "platform/lua/bind.h"

namespace Game {
namespace {

// The message counts from 1: index 0 is reported as argument 1.
[[noreturn]] void InvalidCast(size_t index, std::string_view window, const char* what) {
  throw std::invalid_argument(std::string(window) + ": argument " + std::to_string(index + 1) +
                              " is not " + what + " (invalid cast)");
}

// A Lua function or callback object as an action (empty when it is neither).
std::function<void()> LuaAction(const gh::lua::ValueRef& value) {
  if (!value.Valid()) return {};
  gh::lua::CallScope scope(*value.token(), 1);
  value.Push(scope.L());
  // nil is ruled out by itself, so it gives no action whatever the type test says of it.
  if (lua_isnil(scope.L(), -1) || !gh::lua::Type<gh::Callback<void()>>::Is(scope.L(), -1))
    return {};
  gh::Callback<void()> callback = gh::lua::Type<gh::Callback<void()>>::Get(scope.L(), -1);
  if (!callback) return {};
  return [callback] { callback(); };
}

}  // namespace

std::optional<std::string> TextArg(const gh::WindowArgs& args, size_t index,
                                   std::string_view window) {
  if (index >= args.size() || !args[index].has_value()) return std::nullopt;
  const std::any& a = args[index];
  if (const auto* s = std::any_cast<std::string>(&a)) return *s;
  if (const auto* s = std::any_cast<std::string_view>(&a)) return std::string(*s);
  // any_cast matches the exact type, so a string literal arrives as const char*; a null one
  // becomes an empty text, since std::string cannot be built from null.
  if (const auto* s = std::any_cast<const char*>(&a)) return *s ? std::string(*s) : std::string();
  InvalidCast(index, window, "a text");
}

std::function<void()> ActionArg(const gh::WindowArgs& args, size_t index, std::string_view window) {
  if (index >= args.size() || !args[index].has_value()) return {};
  const std::any& a = args[index];
  if (const auto* f = std::any_cast<std::function<void()>>(&a)) return *f;
  if (const auto* c = std::any_cast<gh::Callback<void()>>(&a)) {
    if (!*c) return {};
    return [callback = *c] { callback(); };
  }
  // A handle that is null or yields no action falls through to the exception, unlike an empty
  // Callback above, which counts as none.
  if (const auto* v = std::any_cast<std::shared_ptr<gh::lua::ValueRef>>(&a))
    if (*v)
      if (auto action = LuaAction(**v)) return action;
  InvalidCast(index, window, "an action");
}

}  // namespace Game
