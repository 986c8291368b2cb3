// Huge pages: the advice on the aligned interior of a block, and blocks mapped on their own.
#include "calc/huge_pages.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace quorvane::calc {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }

}  // namespace

void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = huge_page;
  // Only whole huge pages inside the block are advised, so a block of two holds at least one.
  constexpr std::size_t least = 2 * huge;
  if (!data || bytes < least) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (at + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (at + bytes) & ~(huge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* huge_room(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes) throw std::bad_alloc();
  void* p = ::operator new(size, std::align_val_t{huge_page});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

void free_huge_room(void* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{huge_page}); }

#if defined(__linux__)

void* map_huge(std::size_t bytes) {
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
#if defined(MADV_HUGEPAGE)
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

void unmap_huge(void* p, std::size_t bytes) {
  if (p) munmap(p, rounded(bytes));
}

#else

void* map_huge(std::size_t bytes) { return std::calloc(1, bytes); }
void unmap_huge(void* p, std::size_t) { std::free(p); }

#endif

}  // namespace quorvane::calc
