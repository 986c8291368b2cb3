// Budget checks for the file readers.
#include "formats/package/read_budget.h"

namespace quorvane {

bool ReadBudget::flush() {
  const std::uint64_t bytes = held_;
  held_ = 0;
  return bytes != 0 && !memory_budget::allow(bytes);
}

bool ReadBudget::allocate(std::uint64_t bytes) { return !memory_budget::allow(bytes); }

bool read_stopped_now() { return work::check_now(); }

IoError budget_stop() {
  if (work::current && work::current->stopped() != StopReason::None) return IoError::stopped(work::current->stop_message());
  // Without a budget of its own the work can only have run out of the process's memory.
  return IoError::stopped(memory_budget::exceeded_text() + " (--max-memory)");
}

}  // namespace quorvane
