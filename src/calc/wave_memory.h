// WaveAllocator: room for the wave's per-node arrays. An array of many megabytes (a slot per
// formula of a large workbook) is mapped on its own and asked for huge pages, so that first
// touching it costs a fault per 2 MB instead of one per 4 KB page; smaller ones come from the
// ordinary heap.
#pragma once

#include <cstddef>
#include <new>

#include "calc/huge_pages.h"

namespace quorvane::calc {

namespace pass_memory {
// Arrays at least this large are mapped on their own.
inline constexpr std::size_t mapped_from = std::size_t{1} << 20;
}  // namespace pass_memory

template <class T>
struct WaveAllocator {
  using value_type = T;

  WaveAllocator() = default;
  template <class U>
  WaveAllocator(const WaveAllocator<U>&) noexcept {}  // NOLINT: allocators convert freely

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= pass_memory::mapped_from) {
      if (void* p = map_huge(bytes)) return static_cast<T*>(p);
      throw std::bad_alloc();
    }
    return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= pass_memory::mapped_from) {
      unmap_huge(p, bytes);
      return;
    }
    ::operator delete(p, std::align_val_t{alignof(T)});
  }

  template <class U>
  friend bool operator==(const WaveAllocator&, const WaveAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace quorvane::calc
