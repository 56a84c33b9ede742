#pragma once
// Registers the controller side of the billiards table with a component
// registry, so templates can name it: "BilliardsGame", "Cue", "CueStyles",
// "GuideLinesRender".
namespace gh {
class ComponentRegistry;
}

namespace Game::Billiards {

void RegisterBilliardsGameComponents(gh::ComponentRegistry& registry);

}  // namespace Game::Billiards
