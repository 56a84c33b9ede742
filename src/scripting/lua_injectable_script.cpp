/*
 * Exposes InjectableScript to Lua. CallLua is a variadic template in C++, so a lambda fixes it to
 * the form without extra arguments: scripts pass only the hook name.
 */
#include "scripting/lua_injectable_script.h"

#include <string>

namespace Game {

void RegisterInjectableScriptLua(gh::lua::Binder& b) {
  b.Module("Game")
      .Class<InjectableScript, gh::Behaviour>("InjectableScript")
      .Function("CallLua", [](InjectableScript& script,
                              const std::string& name) { return script.CallLua(name); })
      .Function("SetLuaPeer", [](InjectableScript& script, gh::lua::TableRef peer) {
        script.SetLuaPeer(std::move(peer));
      });
}

}  // namespace Game
