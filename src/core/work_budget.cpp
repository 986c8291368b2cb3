// Time, stop and memory budgets of the work a request starts.
#include "core/work_budget.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/block_pool.h"
#include "core/platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN_HEAP 1
#endif
#endif
#ifdef QV_ASAN_HEAP
// The sanitizer runtime's count of the bytes its allocator hands out (not every compiler ships
// the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorvane {

std::int64_t monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

WorkBudget::WorkBudget(double max_seconds) : start_ns_(monotonic_ns()) {
  const bool limited = std::isfinite(max_seconds) && max_seconds > 0;
  max_seconds_ = limited ? max_seconds : 0;
  // Beyond a century the limit is as good as none (and the sum below stays in range).
  deadline_ns_ = limited && max_seconds < 3.0e9 ? start_ns_ + static_cast<std::int64_t>(max_seconds * 1e9) : 0;
}

void WorkBudget::stop(StopReason why) {
  StopReason none = StopReason::None;
  if (stopped_.compare_exchange_strong(none, why, std::memory_order_relaxed)) {
    what_.store(work::doing, std::memory_order_relaxed);
    stopped_ns_.store(monotonic_ns(), std::memory_order_relaxed);
  }
}

bool WorkBudget::check() {
  if (stopped() != StopReason::None) return true;
  if (cancel_.load(std::memory_order_relaxed)) {
    stop(StopReason::Cancelled);
    return true;
  }
  if (deadline_ns_ != 0 && monotonic_ns() >= deadline_ns_) {
    stop(StopReason::Time);
    return true;
  }
  return false;
}

double WorkBudget::elapsed_seconds() const { return static_cast<double>(monotonic_ns() - start_ns_) / 1e9; }

void WorkBudget::add_regex_time(std::int64_t ns) {
  regex_ns_ += ns;
  if (regex_ns_ > static_cast<std::int64_t>(regex_seconds * 1e9)) stop(StopReason::Regex);
}

namespace {

std::string seconds_text(double s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

}  // namespace

std::string WorkBudget::stop_message() const {
  std::string why;
  switch (stopped()) {
    case StopReason::None: return {};
    case StopReason::Time:
      why = "it reached its time limit of " + seconds_text(max_seconds_) + " s (--max-seconds)";
      break;
    case StopReason::Cancelled: why = "the request was cancelled"; break;
    case StopReason::Memory: why = memory_budget::exceeded_text() + " (--max-memory)"; break;
    case StopReason::Regex:
      why = "regular expressions used up their share of " + seconds_text(regex_seconds) + " s";
      break;
  }
  // The time of the stop itself, not of the message: what the work did after it (letting go of
  // what it had made) is no part of it.
  const char* what = what_.load(std::memory_order_relaxed);
  const std::int64_t at = stopped_ns_.load(std::memory_order_relaxed);
  const double after = at != 0 ? static_cast<double>(at - start_ns_) / 1e9 : elapsed_seconds();
  return std::string(what ? what : work::calculation) + " stopped after " + seconds_text(after) + " s: " + why;
}

namespace work {

constinit thread_local WorkBudget* current = nullptr;
constinit thread_local std::uint32_t countdown = check_every;
constinit thread_local const char* doing = calculation;

namespace {

// When the calling thread's steps last looked at the heap.
constinit thread_local std::int64_t heap_looked_ns = 0;

}  // namespace

bool check_now() {
  if (!current) {
    countdown = check_every;
    return false;
  }
  if (current->check()) {
    countdown = 1;  // every later step answers at once
    return true;
  }
  // The heap too, once a millisecond at most: a run that computes hundreds of thousands of
  // formulas, or a phase that fills tables as large as the graph, grows by a few megabytes in
  // that time, so it stops close to the memory budget rather than at its end; a look costs a
  // few microseconds.
  const std::int64_t now = monotonic_ns();
  if (now - heap_looked_ns >= heap_look_ns) {
    heap_looked_ns = now;
    if (memory_budget::over(0)) {
      current->stop(StopReason::Memory);
      countdown = 1;
      return true;
    }
  }
  countdown = check_every;
  return false;
}

bool check_all() {
  if (!current) return false;
  heap_looked_ns = monotonic_ns();
  if (current->stopped() == StopReason::None && memory_budget::over(0)) current->stop(StopReason::Memory);
  return check_now();
}

bool look_before(std::uint64_t bytes) {
  if (!current) {
    countdown = check_every;
    return false;
  }
  const Doing named(doing == calculation ? the_edit : doing);
  // The answer is in the work's stop: allow stops it when the piece would pass the budget.
  if (bytes >= large_piece) static_cast<void>(memory_budget::allow(bytes));
  return check_all();
}

bool room_for(std::uint64_t bytes) {
  const Doing named(doing == calculation ? the_edit : doing);
  return memory_budget::allow(bytes);
}

}  // namespace work

WorkScope::WorkScope(WorkBudget& budget) : prev_(work::current), prev_countdown_(work::countdown) {
  work::current = &budget;
  work::countdown = work::check_every;
}

WorkScope::~WorkScope() {
  work::current = prev_;
  work::countdown = prev_countdown_ == 0 ? 1 : prev_countdown_;
}

namespace memory_budget {
namespace {

std::atomic<std::uint64_t> chosen{0};
// Bytes noted since the heap was last measured, for the whole process.
std::atomic<std::uint64_t> noted{0};
constexpr std::uint64_t measure_every = std::uint64_t{1} << 20;

// Taken once, at the first look: half the machine, but no more than three quarters of what it
// could give then (what other processes hold is not ours to count on, and a quarter stays for
// them to grow), nor half an address-space limit. So the default budget ends a hostile file's
// open with its own message before the system's out-of-memory killer ends the process.
std::uint64_t default_limit() {
  static const std::uint64_t value = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    std::uint64_t half = pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2
                                               : std::uint64_t{4} << 30;
    if (const auto available = platform::memory_available()) half = std::min(half, *available / 4 * 3);
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
      half = std::min<std::uint64_t>(half, static_cast<std::uint64_t>(as.rlim_cur) / 2);
    return std::max<std::uint64_t>(half, std::uint64_t{64} << 20);
  }();
  return value;
}

// The resident set: what the process takes from the machine, heap kept for reuse included. The
// file stays open (a read costs a few microseconds); a forked child opens its own. Unused in the
// sanitizer's build, which measures its own heap instead.
[[maybe_unused]] std::optional<std::uint64_t> resident_bytes() {
  static std::atomic<int> fd{-1};
  static std::atomic<pid_t> owner{0};
  const pid_t pid = ::getpid();
  int f = fd.load(std::memory_order_acquire);
  if (f < 0 || owner.load(std::memory_order_acquire) != pid) {
    f = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (f < 0) return std::nullopt;
    owner.store(pid, std::memory_order_release);
    fd.store(f, std::memory_order_release);  // an earlier one (the parent's) stays open
  }
  char buf[128];
  const ssize_t n = ::pread(f, buf, sizeof buf - 1, 0);
  if (n <= 0) return std::nullopt;
  buf[n] = '\0';
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return std::nullopt;
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

void set_limit(std::uint64_t bytes) { chosen.store(bytes, std::memory_order_relaxed); }

std::uint64_t limit() {
  const std::uint64_t c = chosen.load(std::memory_order_relaxed);
  return c != 0 ? c : default_limit();
}

std::uint64_t in_use() {
#ifdef QV_ASAN_HEAP
  // The sanitizer's shadow and quarantine would count several times over what the work holds.
  return __sanitizer_get_current_allocated_bytes();
#else
  if (auto rss = resident_bytes()) return *rss;
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<std::uint64_t>(m.uordblks) + static_cast<std::uint64_t>(m.hblkhd);
#endif
}

bool over(std::uint64_t extra) {
  const std::uint64_t cap = limit();
  if (extra >= cap) return true;
  if (in_use() + extra <= cap) return false;  // extra < cap, so neither side wraps
#ifndef QV_ASAN_HEAP
  // The resident set counts the heap kept for reuse: it is the machine's memory all the same. But
  // memory freed and not yet reused (the old room of a buffer that grew, an edit dropped) does
  // not stop the work: the heap gives back what it holds unused, and is measured again.
  ::malloc_trim(0);
#endif
  return in_use() + extra > cap;
}

bool allow(std::uint64_t bytes) {
  const std::uint64_t cap = limit();
  bool over = bytes >= cap;
  if (!over) {
    const std::uint64_t before = noted.fetch_add(bytes, std::memory_order_relaxed);
    if (before + bytes >= measure_every || bytes >= measure_every) {
      noted.store(0, std::memory_order_relaxed);
      over = memory_budget::over(bytes);
    }
  }
  if (over && work::current) work::current->stop(StopReason::Memory);
  if (over) work::countdown = 1;
  return !over;
}

std::string exceeded_text() {
  return "the memory budget of " + std::to_string(limit() >> 20) + " MB was reached";
}

void release_unused() {
  block_pool::trim();
#ifndef QV_ASAN_HEAP
  ::malloc_trim(0);
#endif
  noted.store(0, std::memory_order_relaxed);
}

}  // namespace memory_budget

}  // namespace quorvane
