#pragma once
// The base of engine values that scripts hold by reference while their
// owner keeps them up to date (an animation's clip states): two handles are
// equal when they name the same object.
namespace gh {

class TrackedReference {
 public:
  virtual ~TrackedReference() = default;

 protected:
  TrackedReference() = default;
  TrackedReference(const TrackedReference&) = default;
  TrackedReference& operator=(const TrackedReference&) = default;
};

}  // namespace gh
