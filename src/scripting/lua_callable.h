#pragma once
// The base of every hook interface of an injectable script (IBilliardsGame,
// IFish, ...): the implementation object knows its behaviour and names the
// hooks the behaviour must look up in its Lua peer.
#include <string>
#include <vector>

namespace Game {

class InjectableScript;

class ILuaCallable {
 public:
  virtual ~ILuaCallable() = default;
  // The owning behaviour; hooks are forwarded through it.
  virtual void SetScript(InjectableScript* script) = 0;
  virtual std::vector<std::string> LuaFunctionNames() const = 0;
};

}  // namespace Game
