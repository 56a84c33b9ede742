#pragma once
// Registers the render components with a component registry, so templates
// can name them: "Camera", "MeshFilter", "MeshRenderer",
// "SkinnedMeshRenderer", "LineRenderer", "RenderSettings", "RenderAssets".
namespace gh {

class ComponentRegistry;

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace gh
