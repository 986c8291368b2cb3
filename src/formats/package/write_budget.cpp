// Budget checks for the file writers.
#include "formats/package/write_budget.h"

#include <algorithm>

#include "core/work_budget.h"

namespace quorvane {

bool room_to_write(std::uint64_t bytes) {
  if (bytes < work::large_piece) return true;
  // The answer is in the work's stop: allow stops it when the text would pass the budget. Without
  // a budget of its own the work goes on, as it would without this look.
  static_cast<void>(memory_budget::allow(bytes));
  return !work::stopped();
}

std::uint64_t append_room(const std::string& out, std::size_t n) {
  const std::uint64_t need = std::uint64_t{out.size()} + n;
  return need <= out.capacity() ? n : std::max<std::uint64_t>(need, 2 * std::uint64_t{out.capacity()});
}

}  // namespace quorvane
