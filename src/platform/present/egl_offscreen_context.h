#pragma once
// An OpenGL 3.3 core context without any display: EGL on Mesa's surfaceless
// platform (its software rasteriser where there is no GPU), or a 1 x 1
// pbuffer on the default EGL display where surfaceless is missing. Frames
// are drawn into render targets and read back from there.
#include <memory>

#include "platform/present/gl_context.h"

namespace gh::present {

class EglOffscreenContext : public GlContext {
 public:
  // Throws GlContextError naming the step that failed.
  static std::unique_ptr<EglOffscreenContext> Create();
  ~EglOffscreenContext() override;
  EglOffscreenContext(const EglOffscreenContext&) = delete;
  EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

  void MakeCurrent() override;

 private:
  EglOffscreenContext() = default;
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  void* surface_ = nullptr;  // EGLSurface, null when surfaceless
};

}  // namespace gh::present
