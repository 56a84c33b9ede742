/*
 * Tells the component registry how the JSON of a template fills the controller, cue, style list
 * and guide lines. Plain values and layer masks are read at once, while references to other
 * objects and materials are queued with Defer, because what they name may not exist yet while
 * fields are being read. Small adapter functions return the reader lambdas, so that fields of the
 * same kind share one rule for null and for timing. The single public function runs the three
 * registration steps and then adds the default hooks to the delegate factory.
 */
#include "billiards/billiards_game_components.h"

#include "billiards/billiards_balls.h"
#include "billiards/billiards_game.h"
#include "billiards/cue.h"
#include "billiards/cue_styles.h"
#include "billiards/guide_lines_render.h"
#include "billiards/packet_force.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"
#include "platform/physics3d/layer_mask_field.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"
#include "platform/render/renderer.h"
#include "scripting/delegate_factory_registry.h"

namespace Game::Billiards {
namespace {

using gh::FieldContext;
using gh::Json;

// A transform field written as a reference to its object: {"ref": "path"}.
template <class T>
auto TransformField(gh::Transform* T::*member) {
  // The path is taken out of the JSON now and copied into the deferred step, which therefore no
  // longer needs `j`. The component and the context are captured by reference, so both must stay
  // alive until the deferred steps have run.
  return [member](T& self, const Json& j, FieldContext& c) {
    // An explicit null clears the pointer at once and queues nothing.
    if (j.is_null()) {
      self.*member = nullptr;
      return;
    }
    std::string path = gh::field::RefPath(j);
    c.Defer([&self, member, path, &c] { self.*member = &c.Resolve(path).transform(); });
  };
}

// A layer mask: a number, or an array of layer names (defined when new).
template <class T>
auto LayerMaskField(std::uint32_t T::*member) {
  // Nothing is deferred here: a mask depends only on the world's layers, not on other objects of
  // the instance. The world is passed because layer names are looked up, and if need be defined,
  // there.
  return [member](T& self, const Json& j, FieldContext&) {
    self.*member = gh::ReadLayerMask(self.world(), j);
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
                // `j` is captured by value, since the deferred step runs after this reader has
                // returned and a reference to the JSON might no longer be valid. The mesh above
                // needs no such copy because it is resolved immediately.
                c.Defer([&cue, j, &c] { cue.cueMaterial = gh::ResolveMaterial(j, c); });
              })
      .Custom("cueTestLayerMask", LayerMaskField(&Cue::cueTestLayerMask))
      .Custom("tableSideLayerMask", LayerMaskField(&Cue::tableSideLayerMask))
      .Custom("boundingBoxLayerMask", LayerMaskField(&Cue::boundingBoxLayerMask))
      .Field("lineHitOffset", &Cue::lineHitOffset);

  // Styles are read in two passes: keys and meshes now, materials later. The second pass finds its
  // style by index, so the list must keep the order of the JSON array.
  registry.Register<CueStyles>("CueStyles")
      .Custom("styles", [](CueStyles& styles, const Json& j, FieldContext& c) {
        if (!j.is_array()) gh::field::Expected("an array of {key, mesh, material}", j);
        // Replaces whatever was in the list, so that index i of the list matches index i of the
        // array even if the field is read more than once.
        styles.styles.clear();
        for (const Json& item : j) {
          // The key is checked first and a bad one throws. An item is therefore never skipped
          // silently, which would shift the later indices against the JSON.
          if (!item.is_object() || !item.contains("key") || !item["key"].is_string())
            throw gh::FieldError("a style needs a string \"key\"");
          // Mesh and material start as null, and a style that leaves either out keeps the null.
          StyleResource style{item["key"].get<std::string>(), nullptr, nullptr};
          if (item.contains("mesh")) style.mesh = gh::ResolveMesh(item["mesh"], c);
          styles.styles.push_back(std::move(style));
        }
        // Materials once the whole instance exists, like renderers' materials.
        c.Defer([&styles, j, &c] {
          // Both sizes bound the loop, so a list that has become shorter in the meantime is not
          // overrun. With two items of which just the second has a material, i = 0 is passed over
          // and stays null, and i = 1 fills styles[1].
          for (size_t i = 0; i < j.size() && i < styles.styles.size(); ++i)
            if (j[i].contains("material"))
              styles.styles[i].material = gh::ResolveMaterial(j[i]["material"], c);
        });
      });
}

// The transforms go through the deferred reader above, while the renderers, the radius and the hit
// points use the registry's own Field readers.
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

// A field of the controller's camera part.
template <class V>
auto CameraValue(V BilliardsCamera::*member) {
  // The value sits inside the `camera` member rather than in the component itself, so a plain
  // member pointer of BilliardsGame cannot name it. This adapter takes the extra step and leaves
  // the conversion to the reader for type V.
  return [member](BilliardsGame& game, const Json& j, FieldContext& c) {
    game.camera.*member = gh::field::Reader<V>::Read(j, c);
  };
}
auto CameraRig(gh::Transform* BilliardsCamera::*member) {
  return [member](BilliardsGame& game, const Json& j, FieldContext& c) {
    // Unlike TransformField, null here means "leave as it is": a rig that was already set keeps
    // its value.
    if (j.is_null()) return;
    std::string path = gh::field::RefPath(j);
    // The target is written through `game` only when the step runs, so until then the rig pointer
    // holds its earlier value.
    c.Defer([&game, member, path, &c] { game.camera.*member = &c.Resolve(path).transform(); });
  };
}

// The cast on DelegateTypeName makes its type a member pointer of BilliardsGame, which Field has
// to see; the address of an inherited member would otherwise carry the type of the base class.
void RegisterGame(gh::ComponentRegistry& registry) {
  registry.Register<BilliardsGame>("BilliardsGame")
      .Field("cue", &BilliardsGame::cue)
      .Field("styles", &BilliardsGame::styles)
      .Field("balls", &BilliardsGame::balls)
      .Field("guideLinesRender", &BilliardsGame::guideLinesRender)
      .Field("packetsManager", &BilliardsGame::packetsManager)
      .Custom("ballsTouchLayerMask", LayerMaskField(&BilliardsGame::ballsTouchLayerMask))
      .Custom("ballLineLayerMask", LayerMaskField(&BilliardsGame::ballLineLayerMask))
      .Field("currentStyle", &BilliardsGame::currentStyle)
      .Field("DelegateTypeName",
             static_cast<std::string BilliardsGame::*>(&BilliardsGame::DelegateTypeName))
      .Custom("gameCamera",
              [](BilliardsGame& game, const Json& j, FieldContext& c) {
                // As with the camera rigs, null keeps the current camera.
                if (j.is_null()) return;
                std::string path = gh::field::RefPath(j);
                c.Defer([&game, path, &c] {
                  gh::GameObject& object = c.Resolve(path);
                  // The reference names an object, not a component, so the Camera is looked up on
                  // it after resolving. An object without one raises an error that gives its name,
                  // instead of leaving a null camera to be found later.
                  game.camera.gameCamera = object.GetComponent<gh::Camera>();
                  if (!game.camera.gameCamera)
                    throw gh::FieldError("object '" + object.name() + "' has no Camera");
                });
              })
      .Custom("cameraTopParent", CameraRig(&BilliardsCamera::cameraTopParent))
      .Custom("cameraNormalParent", CameraRig(&BilliardsCamera::cameraNormalParent))
      .Custom("cameraOpponentParent", CameraRig(&BilliardsCamera::cameraOpponentParent))
      .Custom("cameraFreeViewParent", CameraRig(&BilliardsCamera::cameraFreeViewParent))
      .Custom("cameraViewType", CameraValue(&BilliardsCamera::cameraViewType))
      .Custom("camDistance", CameraValue(&BilliardsCamera::camDistance))
      .Custom("camCanRotate", CameraValue(&BilliardsCamera::camCanRotate))
      .Custom("cameraAnimSpeed", CameraValue(&BilliardsCamera::cameraAnimSpeed));
}

}  // namespace

// The string given to the delegate factory is the exact text a template writes in
// DelegateTypeName, so renaming it breaks templates that use it.
void RegisterBilliardsGameComponents(gh::ComponentRegistry& registry) {
  RegisterCue(registry);
  RegisterGuideLines(registry);
  RegisterGame(registry);
  // So that DelegateTypeName can name the default hooks too.
  DelegateFactoryRegistry::Instance().Register<BilliardsGameDefault>(
      "Game.Billiards.BilliardsGameDefault");
}

}  // namespace Game::Billiards
