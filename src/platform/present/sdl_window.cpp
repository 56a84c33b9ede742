/*
 * Opens an SDL window with an OpenGL context and passes the GlContext calls on to SDL. Open runs
 * in a fixed order: video, context attributes, window, context, make current, version check. A
 * failing step throws GlContextError with SDL's own message. Closing a window leaves SDL's video
 * running for the next one.
 */
#include "platform/present/sdl_window.h"

#include <SDL.h>

#include <cstdlib>

namespace gh::present {

bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return false;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height) {
  // Owned from the start, so a throw further down runs the destructor, which frees whichever of
  // window and context already exist.
  std::unique_ptr<SdlWindow> self(new SdlWindow());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw GlContextError(std::string("SDL: no video: ") + SDL_GetError());
  // SDL reads these attributes when the window and context are created, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // frames are drawn offscreen, then shown
  self->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!self->window_) throw GlContextError(std::string("SDL: no window: ") + SDL_GetError());
  self->context_ = SDL_GL_CreateContext(self->window_);
  if (!self->context_)
    throw GlContextError(std::string("SDL: no OpenGL 3.3 context: ") + SDL_GetError());
  self->MakeCurrent();
  SDL_GL_SetSwapInterval(0);  // the runner paces frames itself
  RequireGl33();
  return self;
}

SdlWindow::~SdlWindow() {
  // The context goes before the window it was made for; the null checks cover an Open that stopped
  // halfway.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  // Video stays initialised: quitting it unloads the GL driver, which keeps
  // nothing useful from being freed and costs a reload for the next window.
}

void SdlWindow::MakeCurrent() {
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
    throw GlContextError(std::string("SDL: cannot make the context current: ") + SDL_GetError());
}

void SdlWindow::SwapBuffers() {
  SDL_GL_SwapWindow(window_);
}

// Asks SDL at each call and stores nothing, so a resized window is seen at once.
int SdlWindow::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int SdlWindow::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

std::uint32_t SdlWindow::windowId() const {
  return SDL_GetWindowID(window_);
}

}  // namespace gh::present
