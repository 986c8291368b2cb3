// The budgets of work: the time limit and the stop as the evaluator's steps see them, the share of
// regular expressions, the messages, and the process-wide memory budget.
#include "core/work_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace quorvane {
namespace QV_UNITY_ID {

// Steps until the budget says stop, giving up after `most`.
std::uint64_t steps_until_stop(std::uint64_t most) {
  for (std::uint64_t i = 1; i <= most; ++i)
    if (work::step()) return i;
  return 0;
}

TEST(WorkBudget, StepsStopOnceTheTimeIsUpAndEveryStepAfter) {
  // Read before the budget starts its clock: the stop comes 20 ms after the budget's start, which
  // a clock read after it would not see as a full 20 ms.
  const std::int64_t start = monotonic_ns();
  WorkBudget budget(0.02);
  WorkScope scope(budget);
  // The clock is read every few thousand steps only: some steps always pass first.
  const std::uint64_t taken = steps_until_stop(std::uint64_t{1} << 40);
  ASSERT_GT(taken, 0u);
  EXPECT_GE(monotonic_ns() - start, 20'000'000);
  EXPECT_EQ(budget.stopped(), StopReason::Time);
  EXPECT_TRUE(work::step());
  EXPECT_TRUE(work::step());
  EXPECT_TRUE(budget.stop_message().starts_with("calculation stopped after 0.0 s: it reached its time limit of "
                                                "0.0 s (--max-seconds)"))
      << budget.stop_message();
}

// Every loop that looks at the budgets as it goes counts its steps with one counter: it looks at
// the first step (or after `first`), then once per `every` steps, however many each step adds.
TEST(WorkBudget, OneStepCounterLooksOncePerBlockOfSteps) {
  struct Case {
    std::uint64_t every, first, n;
    const char* looks;  // one letter a step: L where it looks
  } cases[] = {
      {4, 0, 1, "L...L...L."},
      {4, 4, 1, "...L...L.."},
      {4, 0, 3, "L.L.L.L.L."},  // 3 a step: a look once 4 are done
      {4, 0, 9, "LLLLLLLLLL"},  // a step larger than the block looks every time
  };
  for (const Case& c : cases) {
    work::Steps steps(c.every, c.first);
    std::string looks;
    for (int i = 0; i < 10; ++i) looks += steps.due(c.n) ? 'L' : '.';
    EXPECT_EQ(looks, c.looks) << c.every << " " << c.first << " " << c.n;
  }
  // A budget already stopped is seen at the first look.
  WorkBudget budget(0);
  budget.cancel();
  WorkScope scope(budget);
  work::Steps steps;
  EXPECT_TRUE(steps.step());
}

TEST(WorkBudget, NoLimitNoScopeAndNestedScopes) {
  // Without a scope a step never stops, whatever happened elsewhere.
  EXPECT_EQ(steps_until_stop(3 * work::check_every), 0u);
  WorkBudget unlimited(0);
  EXPECT_EQ(unlimited.max_seconds(), 0);
  {
    WorkScope outer(unlimited);
    EXPECT_EQ(steps_until_stop(3 * work::check_every), 0u);
    WorkBudget inner_budget(60);
    inner_budget.stop(StopReason::Memory);
    {
      WorkScope inner(inner_budget);
      EXPECT_EQ(work::current, &inner_budget);
      EXPECT_LE(steps_until_stop(work::check_every), work::check_every);
    }
    // The outer work goes on as it was.
    EXPECT_EQ(work::current, &unlimited);
    EXPECT_EQ(steps_until_stop(3 * work::check_every), 0u);
  }
  EXPECT_EQ(work::current, nullptr);
  EXPECT_EQ(unlimited.stop_message(), "");
}

TEST(WorkBudget, CancelFromAnotherThreadAndTheFirstReasonStays) {
  WorkBudget budget(0);
  WorkScope scope(budget);
  std::thread([&] { budget.cancel(); }).join();
  EXPECT_LE(steps_until_stop(2 * work::check_every), work::check_every);
  EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
  budget.stop(StopReason::Time);
  EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
  EXPECT_TRUE(budget.stop_message().ends_with(": the request was cancelled")) << budget.stop_message();
}

// A stop names the work it met: what the innermost Doing says when the stop is recorded, and
// calculation outside of any; what runs after the stop does not change it.
TEST(WorkBudget, AStopNamesWhatItStopped) {
  const struct {
    const char* doing;  // null: no Doing
    const char* message;
  } cases[] = {
      {nullptr, "calculation stopped after "},
      {"reading", "reading stopped after "},
      {"the PDF export", "the PDF export stopped after "},
  };
  for (const auto& c : cases) {
    WorkBudget budget(0);
    WorkScope scope(budget);
    {
      std::optional<work::Doing> doing;
      if (c.doing) doing.emplace(c.doing);
      const work::Doing inner_done_first("writing cells");
    }
    {
      std::optional<work::Doing> doing;
      if (c.doing) doing.emplace(c.doing);
      budget.cancel();
      EXPECT_TRUE(work::check_now());
    }
    const work::Doing later("something else");
    EXPECT_TRUE(budget.stop_message().starts_with(c.message)) << budget.stop_message();
    EXPECT_TRUE(budget.stop_message().ends_with(" s: the request was cancelled")) << budget.stop_message();
  }
  EXPECT_STREQ(work::doing, "calculation");
}

TEST(WorkBudget, RegularExpressionsShareAPartOfIt) {
  WorkBudget budget(0);
  budget.add_regex_time(static_cast<std::int64_t>(WorkBudget::regex_seconds * 1e9) - 1);
  EXPECT_EQ(budget.stopped(), StopReason::None);
  budget.add_regex_time(2);
  EXPECT_EQ(budget.stopped(), StopReason::Regex);
  EXPECT_TRUE(budget.stop_message().ends_with(": regular expressions used up their share of 10.0 s"))
      << budget.stop_message();
}

TEST(MemoryBudget, LargeRequestsAreMeasuredAndStopTheWork) {
  const std::uint64_t before = memory_budget::limit();
  memory_budget::set_limit(std::uint64_t{64} << 20);
  EXPECT_EQ(memory_budget::limit(), std::uint64_t{64} << 20);
  EXPECT_EQ(memory_budget::exceeded_text(), "the memory budget of 64 MB was reached");
  EXPECT_GT(memory_budget::in_use(), 0u);
  {
    WorkBudget budget(0);
    WorkScope scope(budget);
    EXPECT_TRUE(memory_budget::allow(1024));
    EXPECT_EQ(budget.stopped(), StopReason::None);
    // Beyond the whole budget at once: refused without measuring.
    EXPECT_FALSE(memory_budget::allow(std::uint64_t{64} << 20));
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
    EXPECT_TRUE(work::step());
    EXPECT_TRUE(budget.stop_message().ends_with(": the memory budget of 64 MB was reached (--max-memory)"))
        << budget.stop_message();
  }
  // A budget below what the process holds refuses the next measured request.
  memory_budget::set_limit(memory_budget::in_use() / 2 + 1);
  EXPECT_FALSE(memory_budget::allow(std::uint64_t{2} << 20));
  memory_budget::set_limit(0);
  EXPECT_EQ(memory_budget::limit(), before);
  EXPECT_TRUE(memory_budget::allow(std::uint64_t{2} << 20));
}

// The look at every budget that loops of large steps take: nothing without a scope, the memory
// budget without any allocation noted, the clock and a cancel at once, not after thousands of
// steps.
TEST(WorkBudget, ALookAtEveryBudgetAtOnce) {
  memory_budget::set_limit(memory_budget::in_use() / 2 + 1);
  EXPECT_FALSE(work::check_all());  // no work to stop
  {
    WorkBudget budget(0);
    WorkScope scope(budget);
    EXPECT_TRUE(work::check_all());
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
    EXPECT_TRUE(work::step());  // every later step says so at once
  }
  memory_budget::set_limit(0);
  {
    WorkBudget budget(0);
    WorkScope scope(budget);
    EXPECT_FALSE(work::check_all());
    budget.cancel();
    EXPECT_TRUE(work::check_all());
    EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
  }
  WorkBudget late(1e-9);
  WorkScope scope(late);
  EXPECT_TRUE(work::check_all());
  EXPECT_EQ(late.stopped(), StopReason::Time);
}

// A piece of work counts one step, and one more per 64 bytes of its input, on the evaluator's
// countdown: small pieces look at every budget once per 4,096, a formula of 640 bytes once per
// 373 or so, a piece of a megabyte or more at once and asks the memory budget first. Its stop
// names the work a Doing names, else the edit.
TEST(WorkBudget, APieceWeighsItsInputAndItsStopNamesTheEdit) {
  const struct {
    const char* what;
    std::uint64_t bytes;
    std::uint64_t looks_at;  // the piece that looks first
  } cases[] = {
      {"small", 0, work::check_every},
      {"a formula of 640 bytes", 640, work::check_every / 11 + 1},
      {"a piece as large as the countdown", 64 * work::check_every, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkBudget budget(0);
    budget.cancel();
    WorkScope scope(budget);
    std::uint64_t n = 0;
    while (n < 10 * work::check_every && !work::piece(c.bytes)) ++n;
    EXPECT_EQ(n + 1, c.looks_at);
    EXPECT_TRUE(work::piece());  // every later piece says so at once
    EXPECT_TRUE(budget.stop_message().starts_with("the edit stopped after ")) << budget.stop_message();
  }
  {
    WorkBudget budget(0);
    budget.cancel();
    WorkScope scope(budget);
    const work::Doing doing("reading");
    EXPECT_TRUE(work::piece(std::uint64_t{1} << 20));
    EXPECT_TRUE(budget.stop_message().starts_with("reading stopped after ")) << budget.stop_message();
  }
  // A megabyte that does not fit stops at once, before it is made.
  memory_budget::release_unused();
  memory_budget::set_limit(memory_budget::in_use() + (std::uint64_t{1} << 20));
  {
    WorkBudget budget(0);
    WorkScope scope(budget);
    EXPECT_FALSE(work::piece(std::uint64_t{1} << 19));
    EXPECT_TRUE(work::piece(std::uint64_t{2} << 20));
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
  }
  memory_budget::set_limit(0);
  // Without a scope no piece stops.
  for (int i = 0; i < 3 * static_cast<int>(work::check_every); ++i) ASSERT_FALSE(work::piece(std::uint64_t{8} << 20));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
