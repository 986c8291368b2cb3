// Huge pages for the large tables of the graph and the wave: a table of millions of entries filled
// once from empty faults its memory in by the 2 MB page instead of the 4 KB one.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace quorvane::calc {

// Advises the whole 2 MB pages inside [data, data + bytes) for huge pages; does nothing for
// blocks under two pages' worth or where the system has no such advice.
void advise_huge_pages(const void* data, std::size_t bytes);

// The same for the room a vector has reserved.
template <class V>
void advise_huge_room(const V& v) {
  advise_huge_pages(v.data(), v.capacity() * sizeof(typename V::value_type));
}

// Fresh zeroed memory of its own, aligned to the huge page size and advised for huge pages (null
// on failure); given back with unmap_huge and the same size.
void* map_huge(std::size_t bytes);
void unmap_huge(void* p, std::size_t bytes);

// Room of whole huge pages from the general heap: aligned to the huge page size, `bytes`
// rounded up to it, and advised for huge pages. Memory the heap has been given back (by a
// reader's buffers, say) is used again, already faulted in; only fresh memory is faulted, by the
// 2 MB page. Given back with free_huge_room and the same size.
void* huge_room(std::size_t bytes);
void free_huge_room(void* p, std::size_t bytes) noexcept;

namespace huge_tables {
// Arrays at least this large take whole huge pages: half a huge page, so that none wastes more
// than it holds.
inline constexpr std::size_t huge_from = std::size_t{1} << 20;
}  // namespace huge_tables

// Room for a table that reaches megabytes on a large workbook (the graph's per-node and
// per-block arrays, hash tables of blocks): such an array takes whole huge pages. Advising an
// ordinary heap block instead leaves its unaligned ends, up to 2 MB each, on small pages, and in
// a virtual machine a small page's fault costs about a tenth of a huge one's for a 512th of the
// memory.
template <class T>
struct HugeTableAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 4096);

  HugeTableAllocator() = default;
  template <class U>
  HugeTableAllocator(const HugeTableAllocator<U>&) noexcept {}  // NOLINT: allocators convert freely

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= huge_tables::huge_from) return static_cast<T*>(huge_room(bytes));
    return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= huge_tables::huge_from) {
      free_huge_room(p, bytes);
      return;
    }
    ::operator delete(p, std::align_val_t{alignof(T)});
  }

  template <class U>
  friend bool operator==(const HugeTableAllocator&, const HugeTableAllocator<U>&) noexcept {
    return true;
  }
};

template <class T>
using HugeTable = std::vector<T, HugeTableAllocator<T>>;

}  // namespace quorvane::calc
