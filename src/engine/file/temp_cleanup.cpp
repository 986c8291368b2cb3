// The list of temporary files and the handler that removes them on SIGINT and SIGTERM.
#include "engine/file/temp_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace quorvane::io {
namespace {

// A handful of saves run at once at most (one per worker); a save that finds no free slot
// still cleans up after itself on every path but an interruption.
constexpr int slot_count = 16;

enum : int { free_slot = 0, filling = 1, ready = 2 };

struct Slot {
  std::atomic<int> state{free_slot};
  char path[PATH_MAX + 1];
};

Slot slots[slot_count];

constexpr int handled[] = {SIGINT, SIGTERM};

// Only async-signal-safe calls: unlink, sigaction, raise.
void on_signal(int sig) {
  for (Slot& s : slots) {
    if (s.state.load(std::memory_order_acquire) == ready) ::unlink(s.path);
  }
  // Ends the process as the signal would have without the handler, so that the parent sees
  // the same status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

void install_handlers() {
  for (int sig : handled) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // A program that set its own handler (or ignores the signal) keeps its choice.
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL) continue;
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction != nullptr) continue;
    struct sigaction act {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    for (int other : handled) sigaddset(&act.sa_mask, other);
    ::sigaction(sig, &act, nullptr);
  }
}

}  // namespace

int remember_temporary(const char* path) {
  static std::once_flag once;
  std::call_once(once, install_handlers);
  const std::size_t n = std::strlen(path);
  if (n > PATH_MAX) return -1;
  for (int i = 0; i < slot_count; ++i) {
    int expected = free_slot;
    if (!slots[i].state.compare_exchange_strong(expected, filling, std::memory_order_acq_rel)) continue;
    std::memcpy(slots[i].path, path, n + 1);
    slots[i].state.store(ready, std::memory_order_release);
    return i;
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  slots[slot].state.store(free_slot, std::memory_order_release);
}

}  // namespace quorvane::io
