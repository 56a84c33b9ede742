/*
 * Pairs each GlKind with the OpenGL calls that create and delete it; both need the owning context
 * current. A new kind needs a case in both switches, or Make would return an empty handle and
 * Release would forget the name without deleting it.
 */
#include "platform/present/gl_object.h"

namespace gh::present {

GlObject GlObject::Make(GlKind kind) {
  GLuint id = 0;
  switch (kind) {
    case GlKind::Buffer:
      glGenBuffers(1, &id);
      break;
    case GlKind::VertexArray:
      glGenVertexArrays(1, &id);
      break;
    case GlKind::Texture:
      glGenTextures(1, &id);
      break;
    case GlKind::Framebuffer:
      glGenFramebuffers(1, &id);
      break;
    case GlKind::Renderbuffer:
      glGenRenderbuffers(1, &id);
      break;
    case GlKind::Program:
      id = glCreateProgram();
      break;
    case GlKind::Shader:
      break;  // made by Shader::Compile with its stage
  }
  return GlObject(kind, id);
}

void GlObject::Release() {
  if (!id_) return;
  switch (kind_) {
    case GlKind::Buffer:
      glDeleteBuffers(1, &id_);
      break;
    case GlKind::VertexArray:
      glDeleteVertexArrays(1, &id_);
      break;
    case GlKind::Texture:
      glDeleteTextures(1, &id_);
      break;
    case GlKind::Framebuffer:
      glDeleteFramebuffers(1, &id_);
      break;
    case GlKind::Renderbuffer:
      glDeleteRenderbuffers(1, &id_);
      break;
    case GlKind::Program:
      glDeleteProgram(id_);
      break;
    case GlKind::Shader:
      glDeleteShader(id_);
      break;
  }
  // Zero marks the handle empty, so a second Release, or the destructor after it, does nothing.
  id_ = 0;
}

}  // namespace gh::present
