#pragma once
// Shows a world: in a window (SDL2) or offscreen (EGL, no display needed).
// Every frame is drawn into an offscreen target at the logical screen size
// (which the world's screen info then reports), shown scaled in the window,
// and read back for screenshots.
//
// The frame loop asks, in order: PollEvents (window events, pointer input,
// developer keys), ShouldTick (false while paused), then EndFrame after the
// world's tick; Finish at the end writes the final screenshot.
//
// Over the scene it draws the UI toolkit's display list (when the world
// has a toolkit) and routes mouse and touch input: UI first, then the
// scene's click handling (InputRouter). In a window, sound plays through
// SDL_mixer unless muted.
//
// Developer keys in the window: P pauses and resumes (sound too), N (or the
// right arrow) steps one frame while paused, F12 saves a screenshot into
// the working folder, Escape quits.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/present/frame_stats.h"
#include "platform/present/image.h"

namespace gh {
class World;
class AudioBackend;
}  // namespace gh

namespace gh::present {

class GlContext;
class RenderTarget;
class GpuAssets;
class SceneRenderer;
class SdlWindow;
class TextRenderer;
class UiRenderer;
class InputRouter;

struct PresenterConfig {
  bool window = false;  // false: offscreen
  int width = 1280;
  int height = 720;
  std::filesystem::path patch;                      // where sprites, textures and models are found
  std::optional<std::filesystem::path> screenshot;  // written by Finish
  int screenshotEvery = 0;                          // > 0: every N-th frame into screenshotDir
  std::filesystem::path screenshotDir;
  bool sound = false;  // play through SDL_mixer (else the recording back end stays)
  std::string title = "gamehost";
};

class Presenter {
 public:
  // Throws GlContextError when no context can be made.
  Presenter(World& world, PresenterConfig config);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Window events; false once the window was closed or Escape pressed.
  bool PollEvents();
  // False while paused, except once after a single-step key.
  bool ShouldTick();
  // Draws the frame (every frame in a window; offscreen only the frames a
  // screenshot series wants) and shows it.
  void EndFrame();
  // Draws the last frame and writes the final screenshot, if one was asked.
  // Returns false (with `error`) when it could not be written.
  bool Finish(std::string* error = nullptr);

  // Draws the world now and reads the picture back.
  Image Capture();
  // Draws the world now and waits until the GPU (or the software
  // rasteriser's threads) has finished: what a frame costs, for benchmarks.
  void DrawAndWait();
  const FrameStats& stats() const;
  bool paused() const { return paused_; }
  void SetPaused(bool paused);
  InputRouter& input() { return *input_; }
  TextRenderer& text() { return *text_; }
  bool hasWindow() const { return window_ != nullptr; }
  const PresenterConfig& config() const { return config_; }

 private:
  void DrawFrame();
  void DrawOverlay();
  void SaveNumbered();
  void KeyDown(int key);
  void PrepareToolkit();

  World& world_;
  PresenterConfig config_;
  std::unique_ptr<GlContext> context_;
  SdlWindow* window_ = nullptr;  // the context, when it is a window
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<GpuAssets> assets_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<TextRenderer> text_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<InputRouter> input_;
  AudioBackend* mixer_ = nullptr;  // installed in the world's audio system, when sound is on
  bool paused_ = false;
  bool stepOnce_ = false;
  bool quit_ = false;
  int screenshotCount_ = 0;
};

}  // namespace gh::present
