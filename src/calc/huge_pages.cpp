// Huge pages: the advice, on the aligned interior of a block.
#include "calc/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane::calc {

void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  // Below this a table keeps its small pages: the advice would round a small workbook's tables
  // up to whole 2 MB pages.
  constexpr std::size_t least = 4 * huge;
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

}  // namespace quorvane::calc
