#pragma once
// Base of scene objects (game objects and components) and the weak reference
// that detects a destroyed object instead of dereferencing it.
#include <cstdint>
#include <memory>

namespace gh {

struct Lifetime {
  bool alive = true;
};

// The userdata a Lua state made for an object, and for its part (the
// transform of a game object), so that pushing the object again is one
// registry read. Kept by that state's binding layer (platform/lua), which
// clears it when the state closes; `state` identifies the state from any of
// its threads, `thread` is its main thread, which the host's own calls push
// from.
struct ScriptHandle {
  const void* state = nullptr;
  const void* thread = nullptr;
  int self = 0;  // registry references; 0 for none
  int part = 0;
  const void* partAddress = nullptr;  // which part `part` is
};

class Object {
 public:
  Object() : lifetime_(std::make_shared<Lifetime>()), id_(NextId()) {}
  virtual ~Object() { lifetime_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the process, never reused.
  std::uint64_t InstanceId() const { return id_; }
  const std::shared_ptr<Lifetime>& LifetimeToken() const { return lifetime_; }
  ScriptHandle& scriptHandle() const { return scriptHandle_; }

 private:
  static std::uint64_t NextId();
  std::shared_ptr<Lifetime> lifetime_;
  std::uint64_t id_;
  mutable ScriptHandle scriptHandle_;
};

// Non-owning reference that answers null once the object is gone.
template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(T* object) {
    if (object) {
      ptr_ = object;
      life_ = static_cast<const Object*>(object)->LifetimeToken();
    }
  }
  ObjectRef(T& object) : ObjectRef(&object) {}

  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool Expired() const { return Get() == nullptr; }
  void Reset() { ptr_ = nullptr, life_.reset(); }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.Get() == b.Get(); }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Lifetime> life_;
};

}  // namespace gh
