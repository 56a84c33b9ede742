#pragma once
// Registers the fish scene's components (with the fields templates set) and
// the implementations their DelegateTypeName may name.
namespace gh {
class ComponentRegistry;
}

namespace Game {

// "FarmScript", "FishScript", "BulletScript", "GunScript", "FishPanel",
// "FishWrapHelper", "GameObjectMark", "ZOrderAddition".
void RegisterFishingComponents(gh::ComponentRegistry& registry);

}  // namespace Game
