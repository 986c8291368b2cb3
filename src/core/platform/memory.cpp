// Memory from the operating system: mappings, huge-page advice and the heap's preparation.
#include "core/platform/memory.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/sanitized.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quorvane::platform {
namespace {

std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data && bytes) madvise(data, bytes, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void advise_huge_interior(const void* data, std::size_t bytes) {
  // Only whole huge pages inside the block are advised, so a block of two holds at least one.
  if (!data || bytes < 2 * huge_page) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (at + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (at + bytes) & ~(huge_page - 1);
  if (last > first) advise_huge_pages(reinterpret_cast<void*>(first), last - first);
}

void release_interior(const void* data, std::size_t bytes) noexcept {
#if defined(__linux__)
  if (!data) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (at + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (at + bytes) & ~(huge_page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)data;
  (void)bytes;
#endif
}

void release_free_heap() noexcept {
  if constexpr (sanitized_build) return;
#if defined(__linux__) && defined(__GLIBC__)
  // A pad past any top keeps the top whole: a one-shot run's is the span grown on huge pages at
  // its start, which later work takes from without a system call.
  ::malloc_trim(std::size_t{1} << 62);
#endif
}

#if defined(__linux__)

void* map_aligned(std::size_t bytes, std::size_t alignment) {
  if (bytes == 0 || bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
  // One alignment more than needed, then the unaligned ends given back, leaves an aligned run.
  void* raw = mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (at + alignment - 1) & ~(alignment - 1);
  if (start > at) munmap(raw, start - at);
  if (const std::uintptr_t end = at + bytes + alignment; end > start + bytes)
    munmap(reinterpret_cast<void*>(start + bytes), end - (start + bytes));
  return reinterpret_cast<void*>(start);
}

void unmap(void* p, std::size_t bytes) noexcept {
  if (p) munmap(p, bytes);
}

#else

void* map_aligned(std::size_t bytes, std::size_t alignment) {
  void* p = std::aligned_alloc(alignment, (bytes + alignment - 1) & ~(alignment - 1));
  if (p) std::fill_n(static_cast<unsigned char*>(p), bytes, 0);
  return p;
}

void unmap(void* p, std::size_t) noexcept { std::free(p); }

#endif

void* huge_room(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes) throw std::bad_alloc();
  void* p = ::operator new(size, std::align_val_t{huge_page});
  advise_huge_pages(p, size);
  return p;
}

void free_huge_room(void* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{huge_page}); }

namespace {

// Large blocks from the heap, the heap's top kept, and the heap grown once by `span` bytes of
// address space advised for huge pages.
void reserve_huge_heap(int span) {
#if defined(__linux__) && defined(__GLIBC__)
  // Large blocks come from the heap too (up to the allocator's limit), so that freed ones are
  // reused rather than mapped afresh, and the heap's top is never given back to the system.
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
  // Without huge pages (or when the heap could not grow) the heap simply stays on small pages.
  if (start != reinterpret_cast<void*>(-1) && hi > lo) advise_huge_pages(reinterpret_cast<void*>(lo), hi - lo);
  // Later growth in large steps, so that a heap past the span still pays few system calls.
  mallopt(M_TOP_PAD, 64 << 20);
#else
  (void)span;
#endif
}

}  // namespace

#if defined(__linux__)
namespace {

// The whole small file at `path` (a file of the proc or cgroup file systems), or none.
std::optional<std::string> small_file(const char* path) {
  std::FILE* f = std::fopen(path, "re");
  if (!f) return std::nullopt;
  char buf[4096];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  return std::string(buf, n);
}

std::optional<std::uint64_t> leading_number(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  return n;
}

// The room left under the limit of the memory control group the process runs in (the unified
// hierarchy's memory.max less memory.current, or the first hierarchy's limit less its usage).
std::optional<std::uint64_t> cgroup_room() {
  const auto groups = small_file("/proc/self/cgroup");
  if (!groups) return std::nullopt;
  std::string_view rest = *groups;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const std::size_t c1 = line.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
    const std::string path(line.substr(c2 + 1));
    std::string mount, limit_name, usage_name;
    if (line.substr(0, c1) == "0" && controllers.empty()) {
      mount = "/sys/fs/cgroup", limit_name = "/memory.max", usage_name = "/memory.current";
    } else if (controllers == "memory") {
      mount = "/sys/fs/cgroup/memory", limit_name = "/memory.limit_in_bytes", usage_name = "/memory.usage_in_bytes";
    } else {
      continue;
    }
    // Inside a container the group is often mounted as the root of the hierarchy.
    for (const std::string& dir : {mount + path, mount}) {
      const auto limit_text = small_file((dir + limit_name).c_str());
      if (!limit_text) continue;
      const auto limit = leading_number(*limit_text);
      if (!limit) break;  // "max": no limit here
      const auto usage_text = small_file((dir + usage_name).c_str());
      const std::uint64_t usage = usage_text ? leading_number(*usage_text).value_or(0) : 0;
      return *limit > usage ? *limit - usage : 0;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> memory_available() {
  std::optional<std::uint64_t> out;
  if (const auto info = small_file("/proc/meminfo")) {
    const std::size_t at = info->find("MemAvailable:");
    if (at != std::string::npos)
      if (const auto kb = leading_number(std::string_view(*info).substr(at + 13))) out = *kb * 1024;
  }
  if (const auto room = cgroup_room()) out = out ? std::min(*out, *room) : *room;
  return out;
}
#else
std::optional<std::uint64_t> memory_available() { return std::nullopt; }
#endif

// The work of a one-shot run happens on a thread of its own (for its stack), but one arena
// serves it: a second arena grows by small mprotect steps, and opening a large workbook pays a
// system call for each. Then the heap is grown once by a large span of address space marked for
// huge pages, and kept: a page fault costs microseconds here, and a large workbook's open (file
// bytes, cell store, calculation tables) would otherwise fault in hundreds of megabytes a small
// page at a time, then fault again whatever a large vector freed into fresh mappings. Address
// space costs nothing until touched; a process that needs more than the span grows the heap
// beyond it on small pages as before.
// A server lives on after the workbooks it opened are closed, so it keeps the usual behaviour of
// giving the heap's free top back to the system.
// A sanitizer build brings its own allocator (these settings would not reach it) and reserves
// terabytes of address space for its shadow memory; it is left as it is.
// Under an address-space limit the span takes at most a quarter of it, so that a limit of 1 GB
// still leaves the work most of its room.
void prepare_heap(HeapUse use) {
  if constexpr (sanitized_build) return;
#if defined(__linux__) && defined(__GLIBC__)
  int huge_span = 1 << 30;
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    huge_span = static_cast<int>(std::min<rlim_t>(as.rlim_cur / 4, rlim_t{1} << 30));
  mallopt(M_ARENA_MAX, 1);
  if (use == HeapUse::LongLived) {
    mallopt(M_TOP_PAD, 64 << 20);
    return;
  }
  reserve_huge_heap(huge_span);
#else
  (void)use;
#endif
}

}  // namespace quorvane::platform
