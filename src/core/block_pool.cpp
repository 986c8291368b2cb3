// BlockPool: slabs of one block size each, their free lists, and the pages under them.
#include "core/block_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/single_threaded.h>
#endif

#include "core/assert.h"
#include "core/platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_BLOCK_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QV_BLOCK_POOL_OFF 1
#endif
#endif
#if !defined(__linux__)
#define QV_BLOCK_POOL_OFF 1
#endif

namespace quorvane::block_pool {
namespace {

#if !defined(QV_BLOCK_POOL_OFF)

// A slab is one huge page, so that a slab advised for huge pages is backed by exactly one.
constexpr std::size_t slab_size = platform::huge_page;
// Sizes step by the heap's alignment, not by cache lines: a row of two cells (80 bytes) rounded
// up to 128 would waste more than a third of every block, and a large sheet's rows are most of
// its memory, which a copy faults in afresh.
constexpr std::size_t grain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t class_count = max_block / grain;
// The slab's head takes this much before its first block.
constexpr std::size_t head_size = 64;
// Empty slabs kept for reuse: at least this many, and up to as many as hold blocks. A
// recalculation that keeps the workbook from before an edit copies every band it writes into
// and later drops the copies: as many rows again as the sheet holds. Mapping them afresh each
// time would fault and zero every page again, which costs more than the copying itself.
constexpr std::size_t kept_empty = 2;

// The head of a slab, in its first head_size bytes; the blocks follow. Slabs are aligned to their size, so
// a block finds its slab by masking its address.
struct Slab {
  Slab* prev;
  Slab* next;  // in its size's list of slabs with room
  void* free;  // released blocks, linked through their first word
  std::uint32_t block;
  std::uint32_t live;
  std::uint32_t bump;  // offset of the first block never handed out
  bool listed;
};
static_assert(sizeof(Slab) <= head_size && head_size % grain == 0);

struct SizeClass {
  Slab* open = nullptr;
  std::size_t slabs = 0;
  std::size_t live = 0;  // blocks handed out and not released
};

// The pool's lock is held for a few instructions per block (a slab is mapped now and then),
// and all but never wanted by two threads at once: taking it inline costs far less than a
// mutex's calls, twice for every row a copy makes and drops.
class SpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// While the process has only ever had one thread, no other can be inside the pool, and the
// locked exchange (a good part of a block's cost when a copy makes and drops a million rows) is
// skipped. Only this thread could start another, never while it holds the pool, so the choice
// made on entry holds until the matching exit.
class PoolGuard {
 public:
  explicit PoolGuard(SpinLock& lock) noexcept : lock_(__libc_single_threaded ? nullptr : &lock) {
    if (lock_) lock_->lock();
  }
  ~PoolGuard() {
    if (lock_) lock_->unlock();
  }
  PoolGuard(const PoolGuard&) = delete;
  PoolGuard& operator=(const PoolGuard&) = delete;

 private:
  SpinLock* lock_;
};

struct Pool {
  SpinLock mutex;
  SizeClass classes[class_count];
  std::vector<Slab*> empty;
  std::size_t mapped = 0;
  std::size_t slabs = 0;  // slabs holding blocks, over all sizes
};

// Never destroyed: stores that outlive static destruction still release their blocks here.
// Built before any code runs, so that reaching it costs no check of a guard on every block.
union PoolHolder {
  Pool pool;
  constexpr PoolHolder() : pool() {}
  ~PoolHolder() {}
};
constinit PoolHolder holder;

Pool& pool() { return holder.pool; }

Slab* map_slab() {
  void* s = platform::map_aligned(slab_size, slab_size);
  if (!s) throw std::bad_alloc();
  return static_cast<Slab*>(s);
}

void link(SizeClass& c, Slab* s) {
  s->prev = nullptr;
  s->next = c.open;
  if (c.open) c.open->prev = s;
  c.open = s;
  s->listed = true;
}

void unlink(SizeClass& c, Slab* s) {
  if (s->prev) s->prev->next = s->next;
  else c.open = s->next;
  if (s->next) s->next->prev = s->prev;
  s->listed = false;
}

Slab* new_slab(Pool& p, std::size_t cls) {
  Slab* s;
  if (!p.empty.empty()) {
    s = p.empty.back();
    p.empty.pop_back();
  } else {
    s = map_slab();
    p.mapped += slab_size;
    // A size's first slab stays on small pages: a workbook of a few cells must not cost 2 MB per
    // row width. Further slabs mean a large sheet, where huge pages save most of the faults.
    if (p.classes[cls].slabs > 0) platform::advise_huge_pages(s, slab_size);
  }
  *s = Slab{nullptr, nullptr, nullptr, static_cast<std::uint32_t>((cls + 1) * grain), 0, head_size, false};
  ++p.classes[cls].slabs;
  link(p.classes[cls], s);
  return s;
}

void retire(Pool& p, Slab* s) {
  --p.classes[s->block / grain - 1].slabs;
  p.empty.push_back(s);
  // As the blocks in use shrink, so does what is kept: the slabs beyond the bound go back.
  const std::size_t bound = std::max(kept_empty, p.slabs);
  while (p.empty.size() > bound) {
    platform::unmap(p.empty.back(), slab_size);
    p.empty.pop_back();
    p.mapped -= slab_size;
  }
}

#endif

}  // namespace

#if !defined(QV_BLOCK_POOL_OFF)

void* allocate(std::size_t bytes) {
  if (bytes > max_block) return ::operator new(bytes);
  const std::size_t cls = bytes == 0 ? 0 : (bytes - 1) / grain;
  Pool& p = pool();
  PoolGuard lock(p.mutex);
  SizeClass& c = p.classes[cls];
  Slab* s = c.open ? c.open : new_slab(p, cls);
  void* block;
  if (s->free) {
    block = s->free;
    s->free = *static_cast<void**>(block);
  } else {
    block = reinterpret_cast<char*>(s) + s->bump;
    s->bump += s->block;
  }
  if (s->live++ == 0) ++p.slabs;
  ++c.live;
  if (!s->free && s->bump + s->block > slab_size) unlink(c, s);  // full
  return block;
}

void release(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > max_block) {
    ::operator delete(block);
    return;
  }
  Pool& p = pool();
  PoolGuard lock(p.mutex);
  auto* s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slab_size - 1));
  SizeClass& c = p.classes[s->block / grain - 1];
  QV_ASSERT(s->live > 0 && (bytes == 0 ? grain : (bytes + grain - 1) / grain * grain) == s->block,
            "block released to the wrong size");
  *static_cast<void**>(block) = s->free;
  s->free = block;
  --c.live;
  if (!s->listed) link(c, s);
  // An emptied slab stays while it is its size's only one with room: a row that grows block by
  // block empties the smaller sizes' slabs over and over, and must not map one each time.
  if (--s->live != 0) return;
  --p.slabs;
  if (c.open != s || s->next) {
    unlink(c, s);
    retire(p, s);
  }
}

std::size_t mapped_bytes() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.mapped;
}

void trim() noexcept {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  for (Slab* s : p.empty) platform::unmap(s, slab_size);
  p.mapped -= p.empty.size() * slab_size;
  p.empty.clear();
  for (SizeClass& c : p.classes) {
    for (Slab* s = c.open; s;) {
      Slab* next = s->next;
      if (s->live == 0) {
        unlink(c, s);
        --c.slabs;
        platform::unmap(s, slab_size);
        p.mapped -= slab_size;
      }
      s = next;
    }
  }
}

std::vector<ClassUse> usage() {
  Pool& p = pool();
  std::vector<ClassUse> out;
  std::lock_guard lock(p.mutex);
  for (std::size_t i = 0; i < class_count; ++i)
    if (p.classes[i].slabs)
      out.push_back({(i + 1) * grain, p.classes[i].slabs * slab_size, p.classes[i].live});
  return out;
}

#else

void trim() noexcept {}
std::vector<ClassUse> usage() { return {}; }
void* allocate(std::size_t bytes) { return ::operator new(bytes); }
void release(void* block, std::size_t) noexcept { ::operator delete(block); }
std::size_t mapped_bytes() { return 0; }

#endif

}  // namespace quorvane::block_pool
