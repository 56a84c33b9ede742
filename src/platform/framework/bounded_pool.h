#pragma once
// The framework's bounded object pool: a store of at most `limit` idle
// objects, with five steps a subclass may override, in this order of use:
// create one, on create, before get, before put, before drop.
//
//   get:     an idle object if there is one, else create one + on create; then before get
//   put:     before put and keep it while fewer than `limit` are idle, else before drop
//   prepare: create one + on create and keep it, while fewer than `amount` and `limit` are idle
//   clear:   before drop every idle object
// Objects in use are not tracked.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace gh {

template <class T>
class BoundedPool {
 public:
  explicit BoundedPool(std::size_t limit, std::function<T()> create = {})
      : limit_(limit), create_(std::move(create)) {}
  virtual ~BoundedPool() = default;
  BoundedPool(const BoundedPool&) = delete;
  BoundedPool& operator=(const BoundedPool&) = delete;

  std::size_t limit() const { return limit_; }
  std::size_t idleCount() const { return idle_.size(); }

  T Get() {
    T object;
    if (!idle_.empty()) {
      object = std::move(idle_.back());
      idle_.pop_back();
    } else {
      object = CreateOne();
      OnCreate(object);
    }
    BeforeGet(object);
    return object;
  }

  void Put(T object) {
    if (idle_.size() < limit_) {
      BeforePut(object);
      idle_.push_back(std::move(object));
    } else {
      BeforeDrop(object);
    }
  }

  void Prepare(std::size_t amount) {
    while (idle_.size() < amount && idle_.size() < limit_) {
      T object = CreateOne();
      OnCreate(object);
      idle_.push_back(std::move(object));
    }
  }

  void Clear() {
    auto idle = std::move(idle_);
    idle_.clear();
    for (T& object : idle) BeforeDrop(object);
  }

 protected:
  virtual T CreateOne() { return create_ ? create_() : T{}; }
  virtual void OnCreate(T& object) { (void)object; }
  virtual void BeforeGet(T& object) { (void)object; }
  virtual void BeforePut(T& object) { (void)object; }
  virtual void BeforeDrop(T& object) { (void)object; }

 private:
  std::size_t limit_;
  std::function<T()> create_;
  std::vector<T> idle_;
};

}  // namespace gh
