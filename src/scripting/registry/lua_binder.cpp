/*
 * Runs the registration function of each binding file on a new Lua state, through one shared
 * Binder, and logs the time taken. The order of the calls matters beyond this function: the API
 * reference lists modules in the order they are bound, so moving a line can change that document.
 */
#include "scripting/registry/lua_binder.h"

#include <chrono>

#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "scripting/registry/delegate_register.h"
#include "scripting/registry/lua_registrations.h"

namespace Game {

void LuaBinder::Bind(gh::lua::State& state) {
  // A steady clock, so a change of the system time cannot distort the measurement.
  auto start = std::chrono::steady_clock::now();
  gh::lua::Binder b(state);

  // Module order: root, tweening, System (callback kinds), engine, UI
  // toolkit, Game, Game.Billiards, Game.FeedbackHelper, ClickEvent. One
  // line per binding file.
  RegisterClickEventLua(b);
  gh::RegisterTweenLua(b);
  DelegateRegister::Register(b);
  gh::RegisterSystemLua(b);
  gh::RegisterApplicationLua(b);
  gh::RegisterSceneLua(b);
  gh::RegisterRandomLua(b);
  gh::RegisterEngineTypesLua(b);
  gh::RegisterRoutineLua(b);
  gh::RegisterRenderLua(b);
  gh::RegisterResourcesLua(b);
  DelegateRegister::RegisterEngine(b);
  gh::ui::RegisterUILua(b);
  gh::RegisterUIModuleLua(b);
  RegisterEventsLua(b);
  RegisterInjectableScriptLua(b);
  RegisterHttpLua(b);
  gh::RegisterPhysics2DLua(b);
  RegisterFishingLua(b);
  RegisterGameSocketLua(b);
  RegisterDeviceLua(b);
  RegisterUtilsLua(b);
  RegisterPokerUtilsLua(b);
  RegisterFruitMachineHelperLua(b);
  RegisterCustomTextLua(b);
  RegisterUIWindowsLua(b);
  RegisterSoundManagerLua(b);
  RegisterLuaHelperLua(b);
  Billiards::RegisterBilliardsGameLua(b);
  RegisterChoosePhotoCallbackLua(b);
  RegisterClickEventDelegateLua(b);

  // A duration of double with the default period counts seconds, so a quarter of a second is
  // logged as 0.25.
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  gh::Logger("Game").Info("Register lua type cost time: {0}", elapsed.count());
}

}  // namespace Game
