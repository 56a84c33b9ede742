#pragma once
// A desktop window with an OpenGL 3.3 core context, through SDL2. The host
// draws each frame offscreen at the logical screen size and shows it scaled
// into the window, so resizing the window never changes what scripts see
// as the screen.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/present/gl_context.h"

struct SDL_Window;

namespace gh::present {

// True when a display is there to open windows on ($DISPLAY or
// $WAYLAND_DISPLAY set and SDL's video starts; it stays started).
bool DisplayAvailable();

class SdlWindow : public GlContext {
 public:
  // Throws GlContextError when no window or context can be made.
  static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void MakeCurrent() override;
  void SwapBuffers() override;
  int drawableWidth() const override;
  int drawableHeight() const override;
  std::uint32_t windowId() const;
  SDL_Window* handle() const { return window_; }

 private:
  SdlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace gh::present
