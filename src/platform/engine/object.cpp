#include "platform/engine/object.h"

namespace gh {

std::uint64_t Object::NextId() {
  static std::uint64_t next = 0;  // main thread only
  return ++next;
}

}  // namespace gh
