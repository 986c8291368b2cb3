// Growing the heap once for a large workload, so that its memory is not faulted in a small page
// at a time.
#pragma once

namespace quorvane {

// Large blocks come from the heap (up to 32 MB), freed ones are reused rather than mapped afresh
// and the heap's top is kept; the heap is grown once by `span` bytes of address space marked for
// huge pages, and later growth goes in 64 MB steps. Address space costs nothing until touched.
// Without huge pages (or when the heap could not grow) the heap simply stays on small pages.
void reserve_huge_heap(int span);

}  // namespace quorvane
