// quorvane-cli: entry point of the command-line front end.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cli/args.h"
#include "cli/steps.h"
#include "core/heap.h"
#include "core/sanitized.h"

namespace {

// The work's stack. Evaluation deeper than a stack holds continues on fresh stacks of its own
// (core/deep_stack.h), so this need not hold the deepest nesting the limits allow, and a one-shot
// run stays well inside a 1 GB address-space limit.
constexpr std::size_t work_stack_bytes = std::size_t{64} << 20;

struct Work {
  std::vector<std::string> args;
  int status = 101;
};

void* run_work(void* arg) {
  auto* work = static_cast<Work*>(arg);
  try {
    work->status = quorvane::cli::run_main(work->args);
  } catch (const std::exception& e) {
    quorvane::cli::write_stderr(std::string("quorvane-cli: internal error: ") + e.what() + "\n");
    work->status = 101;
  } catch (...) {
    quorvane::cli::write_stderr("quorvane-cli: internal error\n");
    work->status = 101;
  }
  return nullptr;
}

// Sets the allocator up for a large workbook. The work runs on a thread of its own (for its
// stack), but one arena serves it: a second arena grows by small mprotect steps, and opening a
// large workbook pays a system call for each. Then the heap is grown once by a large span of
// address space marked for huge pages, and kept: a page fault costs microseconds here, and a
// large workbook's open (file bytes, cell store, calculation tables) would otherwise fault in
// hundreds of megabytes a small page at a time, then fault again whatever a large vector freed
// into fresh mappings. Address space costs nothing until touched; a process that needs more than
// the span grows the heap beyond it on small pages as before.
// A server (`mcp`) lives on after the workbooks it opened are closed, so it keeps the usual
// behaviour of giving the heap's free top back to the system.
// A sanitizer build brings its own allocator (these settings would not reach it) and reserves
// terabytes of address space for its shadow memory; it is left as it is.
// Under an address-space limit the span takes at most a quarter of it, so that a limit of 1 GB
// still leaves the work most of its room.
void set_up_allocator(bool long_lived) {
  if constexpr (quorvane::sanitized_build) return;
  int huge_span = 1 << 30;
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    huge_span = static_cast<int>(std::min<rlim_t>(as.rlim_cur / 4, rlim_t{1} << 30));
  mallopt(M_ARENA_MAX, 1);
  if (long_lived) {
    mallopt(M_TOP_PAD, 64 << 20);
    return;
  }
  quorvane::reserve_huge_heap(huge_span);
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as EPIPE on the write, handled where output is written.
  std::signal(SIGPIPE, SIG_IGN);
  Work work;
  work.args.assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  set_up_allocator(!work.args.empty() && work.args.front() == "mcp");
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, work_stack_bytes) == 0 &&
                 pthread_create(&thread, &attr, &run_work, &work) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    std::fputs("quorvane-cli: cannot start the worker thread\n", stderr);
    return 101;
  }
  pthread_join(thread, nullptr);
  return work.status;
}
