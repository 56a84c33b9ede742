/*
 * Makes the settings reachable per world: Of finds or creates them, Awake claims the service slot,
 * OnDestroy clears it.
 */
#include "platform/render/render_settings.h"

#include "platform/render/scene_singleton.h"

namespace gh {

RenderSettings& RenderSettings::Of(World& world) {
  return SceneSingletonOf<RenderSettings>(world, "RenderSettings");
}

void RenderSettings::Awake() {
  ClaimSceneSingleton(*this);
}
void RenderSettings::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

}  // namespace gh
