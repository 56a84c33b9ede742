#pragma once
// A hint to the processor to bring memory into the cache before it is read.
//
// The per-frame passes walk lists of objects that lie scattered on the heap
// (behaviours, bodies, their transforms): each object's first read waits for
// memory. Asking for an object a few steps ahead of the one being worked on
// lets those waits overlap instead of adding up, so a pass over thousands of
// fish costs about as much per fish as one over a few hundred.
#include <cstddef>

namespace gh {

inline void Prefetch(const void* address) {
  __builtin_prefetch(address);
}

// How many items ahead a pass asks for the next object (and half as far for
// what that object points to, which by then has arrived).
inline constexpr size_t kPrefetchAhead = 8;

}  // namespace gh
