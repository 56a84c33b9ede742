/*
 * Builds a GL program from two source strings and writes its uniforms. The constructor compiles
 * both stages, links them and throws if either step fails, so a finished object holds a linked
 * program. The setters find their uniform through Location, which asks GL once per name. They
 * write to the program that is current, so Use must come before Set.
 */
#include "platform/present/shader_program.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/present/gl_context.h"

namespace gh::present {
namespace {

GlObject Compile(GLenum stage, std::string_view source) {
  GlObject shader(GlKind::Shader, glCreateShader(stage));
  const char* text = source.data();
  const GLint length = static_cast<GLint>(source.size());
  // The length goes along because a string_view need not end in a null character.
  glShaderSource(shader.id(), 1, &text, &length);
  glCompileShader(shader.id());
  GLint ok = 0;
  glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader.id(), sizeof log, nullptr, log);
    throw GlContextError(std::string("shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(std::string_view vertexSource, std::string_view fragmentSource)
    : program_(GlObject::Make(GlKind::Program)) {
  GlObject vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GlObject fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(program_.id(), vs.id());
  glAttachShader(program_.id(), fs.id());
  glLinkProgram(program_.id());
  GLint ok = 0;
  glGetProgramiv(program_.id(), GL_LINK_STATUS, &ok);
  // Shaders still attached would outlive their own deletion, so both are detached whether or not
  // the link succeeded.
  glDetachShader(program_.id(), vs.id());
  glDetachShader(program_.id(), fs.id());
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program_.id(), sizeof log, nullptr, log);
    throw GlContextError(std::string("shader does not link: ") + log);
  }
}

GLint ShaderProgram::Location(const char* name) const {
  if (auto it = locations_.find(std::string_view(name)); it != locations_.end()) return it->second;
  GLint location = glGetUniformLocation(program_.id(), name);
  // A name GL does not know is stored as -1, which the glUniform calls silently ignore.
  locations_.emplace(name, location);
  return location;
}

void ShaderProgram::Set(const char* name, const Mat4& m) const {
  glUniformMatrix4fv(Location(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace gh::present
