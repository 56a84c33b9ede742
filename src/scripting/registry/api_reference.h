#pragma once
// The Lua API reference (docs/lua-api.md), written from what a state has
// bound: every module in registration order, its classes with their bases,
// members with their kind and signatures, enumerations and callback kinds.
// `gamehost api` prints it for the host's whole binding (HostApiReference in
// startup/host_setup.h, which binds what the runner binds).
#include <string>

namespace gh::lua {
class Context;
class State;
}  // namespace gh::lua

namespace Game {

// Markdown for everything bound in the state of `context`.
std::string RenderApiReference(const gh::lua::Context& context);

}  // namespace Game
