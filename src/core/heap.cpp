#include "core/heap.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quorvane {

void reserve_huge_heap(int span) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, span + (span >> 1));
  mallopt(M_TOP_PAD, span);
  void* const start = sbrk(0);
  // One block from the heap that grows it by the pad; volatile, so that the pair is not elided.
  void* volatile grow = std::malloc(1 << 20);
  std::free(grow);
  void* const end = sbrk(0);
  const auto lo = (reinterpret_cast<std::uintptr_t>(start) + 4095) & ~std::uintptr_t{4095};
  const auto hi = reinterpret_cast<std::uintptr_t>(end);
  if (start != reinterpret_cast<void*>(-1) && hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
  // Later growth in large steps, so that a heap past the span still pays few system calls.
  mallopt(M_TOP_PAD, 64 << 20);
}

}  // namespace quorvane
