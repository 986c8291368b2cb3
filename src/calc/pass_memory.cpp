// Mapping the pass's large arrays on huge pages where the system offers them.
#include "calc/pass_memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace quorvane::calc::pass_memory {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }

}  // namespace

#if defined(__linux__)

void* map(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes) return nullptr;
  // One huge page more than needed, then the unaligned ends given back, leaves an aligned run.
  void* raw = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (at + huge_page - 1) & ~(huge_page - 1);
  if (start > at) munmap(raw, start - at);
  if (const std::uintptr_t end = at + size + huge_page; end > start + size)
    munmap(reinterpret_cast<void*>(start + size), end - (start + size));
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void unmap(void* p, std::size_t bytes) {
  if (p) munmap(p, rounded(bytes));
}

#else

void* map(std::size_t bytes) { return std::calloc(1, bytes); }
void unmap(void* p, std::size_t) { std::free(p); }

#endif

}  // namespace quorvane::calc::pass_memory
