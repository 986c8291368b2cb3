// Memory from the operating system: the one place that maps memory, prepares the heap and asks
// for huge pages, and the allocator every large table uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace quorvane::platform {

// Huge pages. A 2 MB page is faulted in once where the same memory on 4 KB pages is faulted in
// 512 times, and filling a table of millions of entries from empty is mostly those faults (in a
// virtual machine a small page's fault costs about a tenth of a huge one's for a 512th of the
// memory). So huge pages are asked for (advised: the system may decline, and everything still
// works on small pages) wherever memory is large and filled at once, and nowhere else, so that
// a small workbook stays small:
// - a large table (`HugeTableAllocator`): an array of at least `huge_table_from` bytes takes
//   whole huge pages of its own, aligned, from the heap;
// - the block pool's slabs beyond each block size's first (`core/block_pool`), which hold the
//   cells of large sheets;
// - the heap's first span, grown once when a one-shot run starts (`prepare_heap`), which holds
//   the file's bytes and everything else an open builds.
// Nothing else in the program maps memory or gives advice about pages.
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
// Half a huge page: a table this large wastes at most what it holds by taking whole pages.
inline constexpr std::size_t huge_table_from = std::size_t{1} << 20;

// Asks for huge pages over [data, data + bytes), which starts on a page boundary; the system
// backs the huge-page-aligned parts of it with huge pages.
void advise_huge_pages(void* data, std::size_t bytes);
// Asks for huge pages over the whole huge pages inside a block of any alignment; nothing for a
// block under two huge pages, whose ends would leave too little inside.
void advise_huge_interior(const void* data, std::size_t bytes);
// Gives the system back the pages of the whole huge pages inside a block that its owner will not
// read again; the block stays its owner's, and those pages read as zero if touched later. A
// large buffer read once from front to back (an inflated part) so stops holding what it served.
void release_interior(const void* data, std::size_t bytes) noexcept;
// Gives the system back the pages of the heap's free blocks, inside the heap, keeping its top as
// it is. A phase that made and dropped much in the heap (reading a file, filling a graph) leaves
// those pages resident; what comes next may never take them (the cells of an edit live in the
// block pool's slabs, not in the heap), so they would stand beside its work. A page given back
// is faulted in again, zeroed, when the heap hands it out later.
void release_free_heap() noexcept;
// The same for the room a vector has reserved.
template <class V>
void advise_huge_room(const V& v) {
  advise_huge_interior(v.data(), v.capacity() * sizeof(typename V::value_type));
}

// Fresh zeroed memory of its own from the system, `bytes` long and aligned to `alignment` (a
// power of two no smaller than the system page); null on failure. Given back with `unmap`.
void* map_aligned(std::size_t bytes, std::size_t alignment);
void unmap(void* p, std::size_t bytes) noexcept;

// Room of whole huge pages from the general heap: aligned to the huge page, `bytes` rounded up
// to it and advised for huge pages. Memory the heap was given back (a reader's buffers, say) is
// used again, already faulted in; only fresh memory is faulted, by the 2 MB page. Throws
// std::bad_alloc when there is none. Given back with free_huge_room and the same size.
void* huge_room(std::size_t bytes);
void free_huge_room(void* p, std::size_t bytes) noexcept;

// What the machine can give this process at the moment of asking, in bytes: the memory the
// system counts as available (free memory and caches it can drop), and no more than the room
// left under the limit of the process's memory control group. None when the system does not
// say.
std::optional<std::uint64_t> memory_available();

// How long the process lives with its heap.
enum class HeapUse {
  OneRun,     // opens, works and ends: the heap is grown once on huge pages and kept
  LongLived,  // a server: the heap's free top goes back to the system as usual
};
// Sets the general heap up, once, before any work: see memory.cpp for the settings and why.
// Benchmarks of whole runs call it too, to measure what the program measures.
void prepare_heap(HeapUse use);

// The allocator of every table that reaches megabytes on a large workbook (the graph's per-node
// and per-block arrays, the wave's slots, hash tables of blocks, the pivot's accumulators): such
// an array takes whole huge pages; a smaller one comes from the heap as usual. Advising an
// ordinary heap block instead leaves its unaligned ends, up to 2 MB each, on small pages.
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
    if (bytes >= huge_table_from) return static_cast<T*>(huge_room(bytes));
    return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= huge_table_from) {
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

}  // namespace quorvane::platform
