#include "scripting/registry/delegate_register.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/lua/bind.h"

namespace Game {

// A kind is its C++ signature: a factory makes gh::Callback<Sig>, which
// converts to the std::function or gh::Callback of the same signature that a
// bound operation takes. Subsystems owning a kind's types register it in
// their own binding file (HTTP: the error callback (string, HttpErrorCode);
// game sockets: the message handler (short, bytes); feedback photos: the
// photo choice; ClickEvent: its VoidDelegate).
void DelegateRegister::Register(gh::lua::Binder& b) {
  b.Module("System")
      .CallbackKind<void()>("Action")
      .CallbackKind<void(bool)>("Action_bool")
      .CallbackKind<void(std::string)>("Action_string")
      .CallbackKind<void(gh::Object*)>("Action_Object")
      .CallbackKind<bool()>("Func_bool")
      .CallbackKind<bool(int)>("Predicate_int")
      .CallbackKind<int(int, int)>("Comparison_int")
      .CallbackKind<int(int)>("Func_int_int");
}

void DelegateRegister::RegisterEngine(gh::lua::Binder& b) {
  b.Module("Engine.Events").CallbackKind<void()>("Action");
}

}  // namespace Game
