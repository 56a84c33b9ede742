#include "billiards/billiards_game_components.h"

#include "billiards/cue.h"
#include "billiards/cue_styles.h"
#include "billiards/guide_lines_render.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"
#include "platform/render/renderer.h"

namespace Game::Billiards {
namespace {

using gh::FieldContext;
using gh::Json;

// A transform field written as a reference to its object: {"ref": "path"}.
template <class T>
auto TransformField(gh::Transform* T::*member) {
  return [member](T& self, const Json& j, FieldContext& c) {
    if (j.is_null()) {
      self.*member = nullptr;
      return;
    }
    std::string path = gh::field::RefPath(j);
    c.Defer([&self, member, path, &c] { self.*member = &c.Resolve(path).transform(); });
  };
}

// A layer mask: a number, or an array of layer names.
template <class T>
auto LayerMaskField(std::uint32_t T::*member) {
  return [member](T& self, const Json& j, FieldContext& c) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
      self.*member = static_cast<std::uint32_t>(j.get<std::int64_t>());
      return;
    }
    if (!j.is_array()) gh::field::Expected("a layer mask: a number or an array of layer names", j);
    const gh::Layers& layers = c.Resolve("").world().layers();
    std::uint32_t mask = 0;
    for (const Json& name : j) {
      if (!name.is_string()) gh::field::Expected("a layer name", name);
      int layer = layers.NameToLayer(name.get<std::string>());
      if (layer < 0) throw gh::FieldError("unknown layer '" + name.get<std::string>() + "'");
      mask |= 1u << layer;
    }
    self.*member = mask;
  };
}

void RegisterCue(gh::ComponentRegistry& registry) {
  registry.Register<Cue>("Cue")
      .Custom("originParentTransform", TransformField(&Cue::originParentTransform))
      .Custom("outSideParentTransform", TransformField(&Cue::outSideParentTransform))
      .Custom("cueTransform", TransformField(&Cue::cueTransform))
      .Custom("cueMeshTransform", TransformField(&Cue::cueMeshTransform))
      .Custom("shadowTransform", TransformField(&Cue::shadowTransform))
      .Field("filter", &Cue::filter)
      .Field("render", &Cue::render)
      .Custom("cueMesh",
              [](Cue& cue, const Json& j, FieldContext& c) { cue.cueMesh = gh::ResolveMesh(j, c); })
      .Custom("cueMaterial",
              [](Cue& cue, const Json& j, FieldContext& c) {
                c.Defer([&cue, j, &c] { cue.cueMaterial = gh::ResolveMaterial(j, c); });
              })
      .Custom("cueTestLayerMask", LayerMaskField(&Cue::cueTestLayerMask))
      .Custom("tableSideLayerMask", LayerMaskField(&Cue::tableSideLayerMask))
      .Custom("boundingBoxLayerMask", LayerMaskField(&Cue::boundingBoxLayerMask))
      .Field("lineHitOffset", &Cue::lineHitOffset);

  registry.Register<CueStyles>("CueStyles")
      .Custom("styles", [](CueStyles& styles, const Json& j, FieldContext& c) {
        if (!j.is_array()) gh::field::Expected("an array of {key, mesh, material}", j);
        styles.styles.clear();
        for (const Json& item : j) {
          if (!item.is_object() || !item.contains("key") || !item["key"].is_string())
            throw gh::FieldError("a style needs a string \"key\"");
          StyleResource style{item["key"].get<std::string>(), nullptr, nullptr};
          if (item.contains("mesh")) style.mesh = gh::ResolveMesh(item["mesh"], c);
          styles.styles.push_back(std::move(style));
        }
        // Materials once the whole instance exists, like renderers' materials.
        c.Defer([&styles, j, &c] {
          for (size_t i = 0; i < j.size() && i < styles.styles.size(); ++i)
            if (j[i].contains("material"))
              styles.styles[i].material = gh::ResolveMaterial(j[i]["material"], c);
        });
      });
}

void RegisterGuideLines(gh::ComponentRegistry& registry) {
  registry.Register<GuideLinesRender>("GuideLinesRender")
      .Custom("guideMainLineTransform", TransformField(&GuideLinesRender::guideMainLineTransform))
      .Custom("guideTargetLineTransform",
              TransformField(&GuideLinesRender::guideTargetLineTransform))
      .Custom("guideBallLineTransform", TransformField(&GuideLinesRender::guideBallLineTransform))
      .Custom("guideRingParentTransform",
              TransformField(&GuideLinesRender::guideRingParentTransform))
      .Field("guideMainLineRender", &GuideLinesRender::guideMainLineRender)
      .Field("guideTargetLineRender", &GuideLinesRender::guideTargetLineRender)
      .Field("guideBallLineRender", &GuideLinesRender::guideBallLineRender)
      .Field("guideCueBallRingRender", &GuideLinesRender::guideCueBallRingRender)
      .Field("cueBallRingRadius", &GuideLinesRender::cueBallRingRadius)
      .Field("updateHitPoint", &GuideLinesRender::updateHitPoint)
      .Field("targetHitPoint", &GuideLinesRender::targetHitPoint);
}

}  // namespace

void RegisterBilliardsGameComponents(gh::ComponentRegistry& registry) {
  RegisterCue(registry);
  RegisterGuideLines(registry);
}

}  // namespace Game::Billiards
