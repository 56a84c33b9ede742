/*
 * Binds the field names a template may use to the render components, one Register chain per type.
 * Plain members bind through Field, while values that need a setter or a lookup go through Custom,
 * whose lambda gets the component, the JSON value and the field context. Renderer types pass
 * through AddRendererFields first, which adds the material, sorting and shadow fields and returns
 * the type so that the chain can go on.
 */
#include "platform/render/render_components.h"

#include "platform/engine/component_registry.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material_set.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer_fields.h"

namespace gh {

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("rect", &Camera::rect)
      .Custom("aspect", [](Camera& c, const Json& j, FieldContext& ctx) {
        c.SetAspect(field::Reader<float>::Read(j, ctx));
      });

  registry.Register<MeshFilter>("MeshFilter")
      .Custom("mesh", [](MeshFilter& f, const Json& j, FieldContext& c) {
        // Resolved at once, unlike the material fields, which AddRendererFields defers: a mesh
        // name does not depend on a MaterialSet elsewhere in the template.
        f.SetSharedMesh(ResolveMesh(j, c));
      });
  // Takes no mesh field of its own: the mesh is set on MeshFilter, whereas SkinnedMeshRenderer
  // below holds its mesh itself.
  AddRendererFields(registry.Register<MeshRenderer>("MeshRenderer"));
  AddRendererFields(registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer"))
      .Custom("mesh", [](SkinnedMeshRenderer& r, const Json& j, FieldContext& c) {
        r.sharedMesh = ResolveMesh(j, c);
      });

  AddRendererFields(registry.Register<LineRenderer>("LineRenderer"))
      .Custom("positions",
              [](LineRenderer& r, const Json& j, FieldContext& c) {
                // The whole array is converted before SetPositions runs, so a read that throws
                // leaves the line's points as they were.
                r.SetPositions(field::Reader<std::vector<Vec3>>::Read(j, c));
              })
      .Field("useWorldSpace", &LineRenderer::useWorldSpace)
      .Field("loop", &LineRenderer::loop)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("widthMultiplier", &LineRenderer::widthMultiplier)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("numCornerVertices", &LineRenderer::numCornerVertices)
      .Field("numCapVertices", &LineRenderer::numCapVertices);

  registry.Register<RenderSettings>("RenderSettings")
      .Field("ambientMode", &RenderSettings::ambientMode)
      .Field("ambientSkyColor", &RenderSettings::ambientSkyColor)
      .Field("ambientEquatorColor", &RenderSettings::ambientEquatorColor)
      .Field("ambientGroundColor", &RenderSettings::ambientGroundColor)
      .Field("ambientIntensity", &RenderSettings::ambientIntensity);

  // The lambda ignores the component, because the field's effect is to define shared materials
  // through the context. Renderers look their materials up later, in deferred calls, so they may
  // name one that a set further down defines.
  registry.Register<MaterialSet>("MaterialSet")
      .Custom("materials",
              [](MaterialSet&, const Json& j, FieldContext& c) { DefineSharedMaterials(j, c); });
}

}  // namespace gh
