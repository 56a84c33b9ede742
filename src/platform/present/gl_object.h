#pragma once
// Owning handles of OpenGL objects: one move-only value per object, deleted
// with the call of its kind when the handle goes. They must die while their
// context is current; the owners below keep that order by holding the
// context longer than anything drawn with it.
#include <epoxy/gl.h>

#include <utility>

namespace gh::present {

enum class GlKind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Program, Shader };

class GlObject {
 public:
  GlObject() = default;
  GlObject(GlKind kind, GLuint id) : kind_(kind), id_(id) {}
  ~GlObject() { Release(); }
  GlObject(GlObject&& other) noexcept : kind_(other.kind_), id_(std::exchange(other.id_, 0)) {}
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      Release();
      kind_ = other.kind_;
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;

  static GlObject Make(GlKind kind);  // glGen* / glCreate* of that kind
  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Release();

 private:
  GlKind kind_ = GlKind::Buffer;
  GLuint id_ = 0;
};

}  // namespace gh::present
