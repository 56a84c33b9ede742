#pragma once
namespace gh::lua {
class Binder;
}

namespace Game::Billiards {

// Binds BilliardsGame (module "Game.Billiards") and the typed injectable
// script it derives from (module "Game").
void RegisterBilliardsGameLua(gh::lua::Binder& b);

}  // namespace Game::Billiards
