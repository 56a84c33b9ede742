#pragma once
// Errors of the network routines that the host also writes to standard output.
#include <string_view>

namespace Game {

void WriteConsoleLine(std::string_view text);

}  // namespace Game
