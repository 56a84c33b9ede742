#pragma once
// Reading the argument lists the host's windows are shown with. Elements
// come from host code (std::string, std::function<void()>, gh::Callback) or
// from Lua (strings; functions and callback objects, which arrive as Lua
// value handles). An empty element is none; an element of another type is
// an error (std::invalid_argument: "<window>: argument N ... (invalid cast)").
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/ui_window.h"

namespace Game {

// A text, or nullopt for none.
std::optional<std::string> TextArg(const gh::WindowArgs& args, size_t index,
                                   std::string_view window);
// A parameterless action, or an empty function for none.
std::function<void()> ActionArg(const gh::WindowArgs& args, size_t index, std::string_view window);

}  // namespace Game
