/*
 * Creates an OpenGL 3.3 core context without a window by taking EGL's steps in order: display,
 * initialisation, API, configuration, context, and a surface only where the driver demands one.
 * Create stores each handle in the object once it is usable, so when a later step throws, the
 * destructor releases what was made so far. Create returns with the context current and its
 * version checked.
 */
#include "platform/present/egl_offscreen_context.h"

#include <epoxy/egl.h>

#include <cstring>
#include <string>

namespace gh::present {
namespace {

// Matches whole words of the space-separated list, since strstr alone also hits longer names:
// "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image" passes over the first hit, which '_'
// follows, and accepts the second. A null list, as eglQueryString gives on failure, holds nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// Call it directly after the failed step: eglGetError reports the thread's latest EGL call and
// resets the code.
std::string EglError(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string("EGL: ") + step + " failed (" + code + ")";
}

}  // namespace

std::unique_ptr<EglOffscreenContext> EglOffscreenContext::Create() {
  std::unique_ptr<EglOffscreenContext> self(new EglOffscreenContext());
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const bool surfaceless = HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless");
  EGLDisplay display = EGL_NO_DISPLAY;
  if (surfaceless)
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) throw GlContextError(EglError("getting a display"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) throw GlContextError(EglError("initialising"));
  self->display_ = display;
  // EGL's default API is OpenGL ES, so this must come before eglCreateContext for a desktop
  // context.
  if (!eglBindAPI(EGL_OPENGL_API)) throw GlContextError(EglError("binding OpenGL"));

  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with a count of 0, so both are checked. Having no configuration is
  // fatal only when the driver cannot create a context without one.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    config = nullptr;
  const bool noConfig =
      HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
  if (!config && !noConfig) throw GlContextError(EglError("choosing a configuration"));

  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR,
                                        EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) throw GlContextError(EglError("creating an OpenGL 3.3 context"));
  self->context_ = context;

  // Surfaceless contexts draw into framebuffer objects only; elsewhere a
  // tiny pbuffer stands in for the surface they need.
  const bool needsSurface =
      !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
  // A pbuffer needs a configuration. Without one surface_ stays null, and MakeCurrent throws if
  // the driver refuses to bind without a surface.
  if (needsSurface && config) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    self->surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (self->surface_ == EGL_NO_SURFACE) throw GlContextError(EglError("creating a pbuffer"));
  }
  self->MakeCurrent();
  RequireGl33();
  return self;
}

void EglOffscreenContext::MakeCurrent() {
  EGLSurface surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
  if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface,
                      static_cast<EGLContext>(context_)))
    throw GlContextError(EglError("making the context current"));
}

EglOffscreenContext::~EglOffscreenContext() {
  auto display = static_cast<EGLDisplay>(display_);
  if (!display) return;
  // Destroying a context that is still current only defers its deletion, so it is unbound first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
  // The display stays initialised for the process (EGL keeps one per
  // platform anyway): terminating it unloads the driver, and the next
  // context would pay for loading it again.
}

}  // namespace gh::present
