#pragma once
// Lua bindings of injectable scripts. Every injectable script offers
//   script:CallLua(name) -> bool      (calls peer[name](luaSelf))
//   script:SetLuaPeer(table or nil)
// and a typed form bound with BindInjectableScriptOf adds the read/write
// property DelegateTypeName. Subclasses bind themselves with the typed form
// (or InjectableScript) as base:
//
//   BindInjectableScriptOf<IBilliardsGame, BilliardsGameDefault>(
//       b, "InjectableScript_Game_Billiards_IBilliardsGame_Game_Billiards_BilliardsGameDefault");
//   b.Module("Game.Billiards").Class<BilliardsGame, InjectableScriptOf<IBilliardsGame,
//   BilliardsGameDefault>>(
//       "BilliardsGame")...;
#include <string_view>

#include "platform/lua/bind.h"
#include "scripting/injectable_script.h"

namespace Game {

void RegisterInjectableScriptLua(gh::lua::Binder& b);

template <class T, class TDt>
gh::lua::ClassBuilder<InjectableScriptOf<T, TDt>> BindInjectableScriptOf(gh::lua::Binder& b,
                                                                         std::string_view luaName) {
  using S = InjectableScriptOf<T, TDt>;
  auto builder = b.Module("Game").Class<S, InjectableScript>(luaName);
  builder.Property("DelegateTypeName", &S::DelegateTypeName, &S::DelegateTypeName);
  return builder;
}

}  // namespace Game
