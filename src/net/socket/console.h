#pragma once
// Errors of the network routines that the host also reports on its console,
// which is the log (logger "Socket", warning level).
#include <string_view>

namespace Game {

void WriteConsoleLine(std::string_view text);

}  // namespace Game
