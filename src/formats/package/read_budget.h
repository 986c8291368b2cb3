// What reading a file costs, counted against the budgets of the work that opens it: the time
// limit and a cancel (through work::step) and the memory budget (bytes noted in blocks).
#pragma once

#include <cstdint>

#include "core/work_budget.h"
#include "formats/package/io_error.h"

namespace quorvane {

// One reader's counter. Both checks are amortised: a step is a countdown and the clock is read
// once per work::check_every steps; held bytes are noted once a block has gathered, and the heap
// is measured once per megabyte noted in the whole process. A reader calls `step` per unit of work
// (an element, a record, a row) and `hold` with what it is about to keep of the input.
class ReadBudget {
 public:
  // Bytes gathered before the memory budget is asked.
  static constexpr std::uint64_t block = std::uint64_t{256} << 10;

  // True when the read must stop: its time is up, it was cancelled, or memory ran out.
  static bool step() { return work::step(); }
  // Notes `bytes` about to be held; true when the read must stop.
  bool hold(std::uint64_t bytes) {
    held_ += bytes;
    return held_ >= block && flush();
  }
  // Notes what has gathered now; true when the read must stop.
  bool flush();
  // Asks the memory budget for one allocation of `bytes` that is about to happen at once (a large
  // buffer, an array doubling); true when the read must stop.
  static bool allocate(std::uint64_t bytes);

 private:
  std::uint64_t held_ = 0;
};

// Whether the clock or a cancel stops the work now, read at once rather than after a countdown:
// for readers whose units are large (a piece of a part, a block of records).
bool read_stopped_now();

// The error a read ends with when its budget stops it: the budget's own message.
IoError budget_stop();

}  // namespace quorvane
