#pragma once
namespace gh::lua {
class Binder;
}

namespace Game {

// FishPathConfig, FarmFactory, FishScript, BulletScript, FarmScript and GunScript in module "Game".
void RegisterFishingLua(gh::lua::Binder& b);

}  // namespace Game
