// BlockPool: small blocks of a few sizes carved from 2 MB slabs, and an allocator over it.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace quorvane {
namespace block_pool {

// Blocks of more bytes than this come from the general heap.
inline constexpr std::size_t max_block = 4096;

// A block of at least `bytes` bytes, aligned for any type the general heap aligns for. Blocks
// of one size share slabs; a slab goes back to the system once its last block is released,
// except a size's last slab with room and empty ones kept for reuse (a couple, or up to as many
// as the slabs in use, whichever is more). Slabs past a size's first are advised for huge pages
// (the policy in core/platform/memory.h), so a large sheet faults its cells in by the 2 MB page
// while a small one stays small.
void* allocate(std::size_t bytes);
// `bytes` as given to allocate for this block.
void release(void* block, std::size_t bytes) noexcept;
// Bytes of slabs currently taken from the system, empty ones kept for reuse included.
std::size_t mapped_bytes();

// Gives the system back every slab holding no block: the empty ones kept for reuse and a size's
// last one with room. For the end of a phase that made and dropped many blocks (reading a file),
// so that what it left over does not sit beside the next phase's work.
void trim() noexcept;

// What one block size holds: its slabs' bytes and the blocks in use, for finding where a large
// workbook's memory goes.
struct ClassUse {
  std::size_t block;   // bytes of a block
  std::size_t mapped;  // bytes of its slabs
  std::size_t live;    // blocks in use
};
// Every size with a slab, smallest first; empty when the pool is off.
std::vector<ClassUse> usage();

}  // namespace block_pool

// A standard allocator over the block pool, for containers holding the bulk of a sheet.
template <class T>
class BlockAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned like the general heap");

  BlockAllocator() noexcept = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(block_pool::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { block_pool::release(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const BlockAllocator&, const BlockAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace quorvane
