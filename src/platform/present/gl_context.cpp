/*
 * Describes the current context and checks its version; both functions query whatever context is
 * current on the calling thread.
 */
#include "platform/present/gl_context.h"

#include <epoxy/gl.h>

namespace gh::present {

std::string GlContext::Describe() const {
  auto text = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return "OpenGL " + text(GL_VERSION) + " on " + text(GL_RENDERER);
}

void RequireGl33() {
  // epoxy encodes the version as major * 10 + minor, so 3.3 is 33.
  int version = epoxy_gl_version();
  if (version < 33 || epoxy_is_desktop_gl() == 0)
    throw GlContextError("OpenGL 3.3 core is needed, the context offers " +
                         std::to_string(version / 10) + "." + std::to_string(version % 10));
}

}  // namespace gh::present
