#pragma once
// The farm's conversions between the scripts' design coordinates and the
// world, for an orthographic camera looking at the world origin.
//
// 2D paths are drawn on a 1024 x 576 design area: they are rotated about
// their first start point, the design centre is moved to the origin and the
// units scaled so that 576 design units are the camera's height. 3V paths
// are in hundredths of a world unit, depth in z, and are not rotated. On
// screens wider than 1334 : 750 the visible width stays the design's and the
// camera's height shrinks (WorldScale < 1); on narrower ones the height stays.
#include <string>
#include <vector>

#include "fishing/paths/fish_path.h"
#include "platform/math/math.h"
#include "scripting/lua_callable.h"

namespace gh {
class Camera;
}

namespace Game {

class FarmScript;

// Conversions of the farm, answered by its implementation object.
class IFarm : public ILuaCallable {
 public:
  virtual float WorldScale() const = 0;
  virtual void OnSetUp(FarmScript& farm) = 0;
  virtual FishPathArray CalculatePath(gh::Camera* camera, float rotation,
                                      const FishPathArray& paths, bool flipX, bool flipY,
                                      bool is3v) = 0;
  // Screen pixels to world, and back.
  virtual gh::Vec3 CalculatePosition(gh::Camera* camera, const gh::Vec2& point) = 0;
  virtual gh::Vec2 CalculateScreenPoint(gh::Camera* camera, const gh::Vec3& point) = 0;
};

namespace Farms {

class FarmDefault : public IFarm {
 public:
  static inline const gh::Vec2 FishPathDesign{1024, 576};
  static inline const gh::Vec2 FishPrefabDesign{1334, 750};

  // Reads the screen size (the construction step of the farm's implementation).
  void SetScript(InjectableScript* script) override;
  std::vector<std::string> LuaFunctionNames() const override { return {}; }

  float WorldScale() const override { return _cameraScale; }
  void OnSetUp(FarmScript& farm) override;
  FishPathArray CalculatePath(gh::Camera* camera, float rotation, const FishPathArray& paths,
                              bool flipX, bool flipY, bool is3v) override;
  gh::Vec3 CalculatePosition(gh::Camera* camera, const gh::Vec2& point) override;
  gh::Vec2 CalculateScreenPoint(gh::Camera* camera, const gh::Vec3& point) override;

  static gh::Vec2 TransPoint(const gh::Vec2& point, const gh::Vec2& offset,
                             const gh::Vec2& startPoint, const gh::Vec2& rotation, float scale,
                             bool flipX, bool flipY);
  static FishPath Transfer(const FishPath& path, const gh::Vec2& offset, const gh::Vec2& startPoint,
                           const gh::Vec2& rotation, float scale, bool flipX, bool flipY);
  static gh::Vec3 TransPoint3V(const gh::Vec3& point, const gh::Vec3& offset, float scale,
                               bool flipX, bool flipY);
  static FishPath Transfer3V(const FishPath& path, const gh::Vec3& offset, float scale, bool flipX,
                             bool flipY);

  float FishPathScale() const { return _fishPathScale; }

 private:
  gh::Vec2 _screen{0};
  gh::Vec2 _centerOffset{0};
  gh::Vec3 _centerOffset3V{0};
  float _cameraScale = 1;
  float _screenWhRate = 1;
  float _fishPathScale = 1;
  float _fishPathScale3V = 0.01f;
};

// Registers the implementation under its full name.
void RegisterFarmDelegates();

}  // namespace Farms
}  // namespace Game
