#pragma once
// A world drawn offscreen by the real presenter (EGL on Mesa) into a small
// screen, with the host's components and the sample patch's templates and
// art; pixels are read back where the test expects something.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/present/gl_context.h"
#include "platform/present/presenter.h"
#include "platform/render/camera.h"
#include "startup/host_setup.h"

namespace gh::present::testing {

inline std::filesystem::path SamplePatch() {
  return std::filesystem::path(GAMEHOST_SOURCE_DIR) / "examples/patch";
}

// Channels within `tolerance` of the expected colour.
inline ::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance) {
  auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
  if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
         << ") is not within " << tolerance << " of (" << int(want.r) << ", " << int(want.g) << ", "
         << int(want.b) << ")";
}

class RenderTest : public ::testing::Test {
 protected:
  explicit RenderTest(int width = 320, int height = 180,
                      std::filesystem::path patch = SamplePatch())
      : kWidth(width), kHeight(height), patch_(std::move(patch)) {
    Game::RegisterHostComponents(world.components());
    AudioSystem::Of(world).SetClipRoot(patch_);
  }

  void SetUp() override {
    PresenterConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.patch = patch_;
    try {
      presenter = std::make_unique<Presenter>(world, config);
    } catch (const GlContextError& e) {
      GTEST_SKIP() << "no offscreen OpenGL here: " << e.what();
    }
  }

  // The main camera at (0, 0, -10) looking along +z over black; orthographic
  // with that half height, or perspective when it is 0.
  Camera& AddCamera(float orthographicSize = 0) {
    GameObject& c = world.CreateGameObject("Camera");
    c.SetTag("MainCamera");
    c.transform().SetPosition({0, 0, -10});
    Camera& camera = c.AddComponent<Camera>();
    camera.orthographic = orthographicSize > 0;
    if (orthographicSize > 0) camera.orthographicSize = orthographicSize;
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    return camera;
  }

  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Tick(1.0 / 60);
  }

  // The pixel at a screen point (pixels from the bottom-left).
  static Rgba At(const Image& image, Vec2 screen) {
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
  }
  // The brightest pixel within `radius` pixels of a screen point: for thin
  // things, which cover a pixel or two near where they are projected.
  static Rgba BrightestNear(const Image& image, Vec2 screen, int radius) {
    Rgba best;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        Rgba c = At(image, screen + Vec2(dx, dy));
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
      }
    return best;
  }

  const int kWidth, kHeight;
  World world;
  std::unique_ptr<Presenter> presenter;

 private:
  std::filesystem::path patch_;
};

}  // namespace gh::present::testing
