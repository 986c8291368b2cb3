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

#include <algorithm>
#include <set>
#include <span>
#include <string>

namespace quorvane::test {

// A corpus file a reader refuses, with the reason. A test lists them so that every other file
// must open: a file that opened and stops opening fails the test, as does a listed one that
// comes to open (take it off the list) or is no longer in the corpus.
struct KnownRefusal {
  std::string_view path;  // relative to the corpus
  std::string_view why;
};

class RefusalLedger {
 public:
  explicit RefusalLedger(std::span<const KnownRefusal> known) : known_(known) {}

  // Records that `rel` opened, or was refused with `error`, and fails the test when the list
  // says otherwise.
  void opened(std::string_view rel) {
    if (listed(rel)) ADD_FAILURE() << rel << " opens now: take it off the list of refusals";
  }
  void refused(std::string_view rel, std::string_view error) {
    if (listed(rel)) seen_.insert(std::string(rel));
    else ADD_FAILURE() << rel << " no longer opens: " << error;
  }
  // At the end of a run over the whole corpus: every listed file was met and refused.
  void expect_every_refusal_met() const {
    for (const KnownRefusal& k : known_)
      EXPECT_TRUE(seen_.contains(std::string(k.path))) << k.path << " was not refused, or not found in the corpus";
  }

 private:
  bool listed(std::string_view rel) const {
    return std::any_of(known_.begin(), known_.end(), [&](const KnownRefusal& k) { return k.path == rel; });
  }
  std::span<const KnownRefusal> known_;
  std::set<std::string> seen_;
};

}  // namespace quorvane::test
