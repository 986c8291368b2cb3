// Huge pages for the large tables of the graph and the pass: a table of millions of entries filled
// once from empty faults its memory in by the 2 MB page instead of the 4 KB one.
#pragma once

#include <cstddef>

namespace quorvane::calc {

// Advises the whole 2 MB pages inside [data, data + bytes) for huge pages; does nothing for
// blocks under a few pages' worth or where the system has no such advice.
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

}  // namespace quorvane::calc
