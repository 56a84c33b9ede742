#pragma once
// Registers the table's components with a component registry, so templates
// can name them: "CueBall", "ObjectBall", "BilliardsBalls", "PacketForce",
// "PacketsManager", "PotEventTrigger", "PotSoundsTrigger", "SpecularUpdater".
//
// Ball fields: "meshRender" (a reference to a MeshRenderer), "hitBallSounds"
// (clip paths), "hitRailSound" (a clip path), "ballMaterial" (a material
// name or description); the cue ball's layer masks are numbers or arrays of
// layer names. References are {"ref": "path/from/instance/root"}.
namespace gh {
class ComponentRegistry;
}

namespace Game::Billiards {

void RegisterBilliardsTableComponents(gh::ComponentRegistry& registry);

}  // namespace Game::Billiards
