#pragma once
// Registers the small behaviours with the names templates use: "ClickEvent",
// "Delay", "MoveObject", "WaveScript", "RotateAnimation",
// "PingPongScaleAnimation", "KeepPositionY", "TestMono", "TestScript", and the
// visual effects "ShadowRender", "DeemoUvAnimation", "RendererQueueEdit".
namespace gh {
class ComponentRegistry;
}

namespace Game {

void RegisterSmallBehaviours(gh::ComponentRegistry& registry);

}  // namespace Game
