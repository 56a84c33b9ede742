#include "scripting/registry/delegate_register.h"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/async_operation.h"
#include "platform/engine/async_result.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log_type.h"
#include "platform/lua/bind.h"
#include "platform/render/camera.h"

namespace Game {

// A kind is its C++ signature: a factory makes gh::Callback<Sig>, which
// converts to the std::function or gh::Callback of the same signature that a
// bound operation takes. Kinds whose types belong to a subsystem sit in that
// subsystem's binding file: the tweening library's tween callbacks and
// getters and setters (platform/tween/lua_tween.cpp), the UI toolkit's
// (platform/ui/lua_ui.cpp), HTTP's error callback (string, HttpErrorCode),
// game sockets' message handler (short, bytes), feedback photos' photo
// choice and ClickEvent's VoidDelegate.
void DelegateRegister::Register(gh::lua::Binder& b) {
  b.Module("System")
      // Kinds of the binding layer itself.
      .CallbackKind<void()>("Action")
      .CallbackKind<void(bool)>("Action_bool")
      .CallbackKind<void(std::string)>("Action_string")
      .CallbackKind<void(gh::Object*)>("Action_Object")
      .CallbackKind<bool()>("Func_bool")
      // The standard library's.
      .CallbackKind<bool(int)>("Predicate_int")
      .CallbackKind<int(int, int)>("Comparison_int")
      .CallbackKind<int(int)>("Func_int_int")
      .CallbackKind<bool(gh::LogType, std::any)>("Func_LogType_object_bool")
      .CallbackKind<void(gh::AsyncOperationPtr)>("Action_AsyncOperation")
      .CallbackKind<void(gh::AsyncResultPtr)>("AsyncCallback");
}

void DelegateRegister::RegisterEngine(gh::lua::Binder& b) {
  b.Module("Engine.Events").CallbackKind<void()>("Action");
  b.Module("Engine.Application")
      // (advertising identifier, tracking enabled, error message)
      .CallbackKind<void(std::string, bool, std::string)>("AdvertisingIdentifierCallback")
      .CallbackKind<void()>("LowMemoryCallback")
      // (message, stack trace, type)
      .CallbackKind<void(std::string, std::string, gh::LogType)>("LogCallback");
  b.Module("Engine.Camera").CallbackKind<void(gh::Camera*)>("CameraCallback");
}

}  // namespace Game
