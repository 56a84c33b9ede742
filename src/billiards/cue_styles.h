#pragma once
// The cue looks a game offers: a key per look with its mesh and material.
// It is an asset in the scene's template; the controller indexes it by key
// on first use.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace Game::Billiards {

struct StyleResource {
  std::string key;
  gh::MeshPtr mesh;
  gh::MaterialPtr material;
};

class CueStyles : public gh::Component {
 public:
  std::vector<StyleResource> styles;
};

}  // namespace Game::Billiards
