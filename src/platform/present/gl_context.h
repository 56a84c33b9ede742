#pragma once
// Where OpenGL draws: an offscreen context (EGL on Mesa, no display needed)
// or a window's. Each owns its context and makes it current on creation;
// the host draws from the main thread only.
#include <exception>
#include <string>
#include <utility>

namespace gh::present {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual void MakeCurrent() = 0;
  // Shows the window's back buffer; nothing offscreen.
  virtual void SwapBuffers() {}
  // Size of the default framebuffer in pixels (0 x 0 offscreen: draw into targets).
  virtual int drawableWidth() const { return 0; }
  virtual int drawableHeight() const { return 0; }
  // "OpenGL 4.5 (Core Profile) Mesa ... llvmpipe": what drives the drawing.
  std::string Describe() const;
};

// Thrown when no context of the needed version can be made.
class GlContextError : public std::exception {
 public:
  explicit GlContextError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Throws GlContextError unless the current context speaks OpenGL 3.3 core or later.
void RequireGl33();

}  // namespace gh::present
