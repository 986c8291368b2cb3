// The shared corpus's absence: a developer without it skips the tests that read it, but a CI run
// (CI=true) fails them, so that a missing corpus cannot pass for a green run.
#pragma once

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

inline bool qv_ci_run() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Ends the test (a void function) for want of the corpus or one of its files.
#define QV_CORPUS_MISSING(why)                                                    \
  do {                                                                            \
    if (qv_ci_run()) {                                                            \
      GTEST_FAIL() << (why) << " (the corpus is needed under CI)";                \
    } else {                                                                      \
      GTEST_SKIP() << (why);                                                      \
    }                                                                             \
  } while (0)
