// quorvane-cli: entry point of the command-line front end.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <pthread.h>

#include "cli/args.h"
#include "cli/steps.h"
#include "core/platform/memory.h"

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

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as EPIPE on the write, handled where output is written.
  std::signal(SIGPIPE, SIG_IGN);
  Work work;
  work.args.assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  // A server outlives the workbooks it opens; every other subcommand is one run.
  using quorvane::platform::HeapUse;
  const bool server = !work.args.empty() && work.args.front() == "mcp";
  quorvane::platform::prepare_heap(server ? HeapUse::LongLived : HeapUse::OneRun);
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
