#pragma once
// Registers the small behaviours with the names templates use: "ClickEvent",
// "Delay", "MoveObject", "WaveScript", "RotateAnimation",
// "PingPongScaleAnimation", "KeepPositionY", "TestMono", "TestScript".
namespace gh {
class ComponentRegistry;
}

namespace Game {

void RegisterSmallBehaviours(gh::ComponentRegistry& registry);

}  // namespace Game
