#pragma once
// How a run is shown: headless (the default of `gamehost run`), in a window,
// or offscreen for screenshots, and whether sound is heard. Builds without
// the presentation libraries run headless only and refuse the other modes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace gh {
class World;
}

namespace Game {

struct PresentOptions {
  enum class Mode { Headless, Window, Auto };  // Auto: a window when a display is there
  Mode mode = Mode::Headless;
  int width = 1280;
  int height = 720;
  std::optional<std::string> screenshot;  // PNG of the last frame, drawn offscreen unless windowed
  int screenshotEvery = 0;                // > 0: every N-th frame into screenshotDir
  std::string screenshotDir;
  bool mute = false;  // keep the recording sound back end even in a window
};

// Parses "1280x720"; none when malformed or not positive.
std::optional<std::pair<int, int>> ParseSize(const std::string& text);

// What the frame loop calls around each tick of the world.
class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Window events and input; false when the user closed the window.
  virtual bool PollEvents() = 0;
  // False while paused by the developer keys.
  virtual bool ShouldTick() = 0;
  virtual void EndFrame() = 0;
  // Final screenshot; throws RunError when it cannot be written.
  virtual void Finish() = 0;
};

// Whether StartPresentation opens a window: asked for, or Auto with a display.
bool OpensWindow(const PresentOptions& options);

// Null for a headless run without screenshots. Throws RunError when the mode
// cannot be had (no display for a window, no presentation in this build).
std::unique_ptr<FramePresenter> StartPresentation(const PresentOptions& options, gh::World& world,
                                                  const std::filesystem::path& patch);

}  // namespace Game
