// quorvane-cli: entry point of the command-line front end.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <malloc.h>
#include <pthread.h>

#include "cli/args.h"
#include "cli/steps.h"

namespace {

// Room for the deepest evaluation the engine's nesting limits allow.
constexpr std::size_t work_stack_bytes = std::size_t{512} << 20;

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

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as EPIPE on the write, handled where output is written.
  std::signal(SIGPIPE, SIG_IGN);
  // The work runs on a thread of its own (for its stack), but one arena serves it: a second
  // arena grows by small mprotect steps, and opening a large workbook pays a system call for
  // each. Growing the heap in large steps does the same for the main arena.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 64 << 20);
  Work work;
  work.args.assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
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
