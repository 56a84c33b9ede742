#pragma once
// A linked GLSL program with its uniform locations looked up once by name.
#include <map>
#include <string>
#include <string_view>

#include "platform/math/math.h"
#include "platform/present/gl_object.h"

namespace gh::present {

class ShaderProgram {
 public:
  // Throws GlContextError with the compiler's log when a stage does not build.
  ShaderProgram(std::string_view vertexSource, std::string_view fragmentSource);

  void Use() const { glUseProgram(program_.id()); }
  GLint Location(const char* name) const;
  void Set(const char* name, int value) const { glUniform1i(Location(name), value); }
  void Set(const char* name, float value) const { glUniform1f(Location(name), value); }
  void Set(const char* name, const Vec3& v) const { glUniform3f(Location(name), v.x, v.y, v.z); }
  void Set(const char* name, const Vec4& v) const {
    glUniform4f(Location(name), v.x, v.y, v.z, v.w);
  }
  void Set(const char* name, const Color& c) const {
    glUniform4f(Location(name), c.r, c.g, c.b, c.a);
  }
  void Set(const char* name, const Mat4& m) const;

 private:
  GlObject program_;
  mutable std::map<std::string, GLint, std::less<>> locations_;
};

}  // namespace gh::present
