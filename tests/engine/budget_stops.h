// The three ways an edit is stopped from outside (a cancel, the time budget, the memory budget),
// each with the end of the error it gives, and the check that a stopped edit leaves the document
// as it was: shared by the tests that stop each phase of an edit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"

namespace quorvane::budget_stops {

struct BudgetStop {
  const char* what;
  std::function<void(WorkBudget&)> before;  // on the budget, before the command
  double seconds;
  std::uint64_t memory;  // the memory budget for the command; 0: the default
  const char* reason;
};

inline const BudgetStop kBudgetStops[] = {
    {"cancelled", [](WorkBudget& b) { b.cancel(); }, 0, 0, ": the request was cancelled"},
    {"time", [](WorkBudget&) {}, 1e-9, 0, ": it reached its time limit of 0.0 s (--max-seconds)"},
    {"memory", [](WorkBudget&) {}, 0, std::uint64_t{1} << 20, ": the memory budget of 1 MB was reached (--max-memory)"},
};

// Runs the edit under each stop: `run(budget)` gives the command's answer, `snapshot()` the
// document's workbook and `undo_steps()` its undo count. Each stop must end the edit with its
// reason and leave the very snapshot it was, with no step to undo.
template <class Run, class Snapshot, class UndoSteps>
void expect_every_stop_keeps_the_document(Run run, Snapshot snapshot, UndoSteps undo_steps) {
  for (const BudgetStop& stop : kBudgetStops) {
    SCOPED_TRACE(stop.what);
    const auto before = snapshot();
    const auto undo = undo_steps();
    WorkBudget budget(stop.seconds);
    stop.before(budget);
    if (stop.memory) memory_budget::set_limit(stop.memory);
    const std::string out = run(budget);
    memory_budget::set_limit(0);
    EXPECT_TRUE(out.starts_with("error: the edit stopped after ")) << out;
    EXPECT_TRUE(out.ends_with(stop.reason)) << out;
    EXPECT_TRUE(snapshot() == before) << "the document changed";
    EXPECT_EQ(undo_steps(), undo);
  }
}

}  // namespace quorvane::budget_stops
