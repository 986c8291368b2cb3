// Reporting of broken invariants.
#include "core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace quorvane::detail {

// Prints the message, the failed condition and its place to standard error, then aborts without
// returning.
void assert_fail(const char* cond, const char* msg, const char* file, int line) {
  std::fprintf(stderr, "internal error: %s (%s) at %s:%d\n", msg, cond, file, line);
  std::abort();
}

}  // namespace quorvane::detail
