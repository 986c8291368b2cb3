// Host: the evaluator's only road to the workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calc/area_view.h"
#include "core/cell_ref.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "model/workbook.h"

namespace quorvane::calc {

// Everything the evaluator reads goes through this interface, so that the recalculation wave
// can compute cells on demand, detect circles and own the clock and the random stream.
class Host {
 public:
  virtual ~Host() = default;
  virtual const Workbook& workbook() const = 0;
  // The first sheet of that name, letter case aside; none when no sheet has it.
  virtual std::optional<std::size_t> sheet_index(std::string_view name) { return workbook().sheet_index(name); }
  // The table of that name, letter case aside; none when no table has it.
  virtual std::optional<TableAt> table(std::string_view name) { return workbook().table(name); }
  // The cell's current value (computed first when due); Empty when it holds nothing.
  virtual Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) = 0;
  virtual double now_serial() = 0;
  // The next number of the run's stream, in [0, 1).
  virtual double random() = 0;
  virtual void note_volatile() {}
  // The area covered by the array spilled from that anchor; none when it holds none.
  virtual std::optional<RangeRef> spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) = 0;
  // The one read of an area: its values in the form the reader needs (see AreaNeed), computed
  // first where due, spilled values and blocks in progress laid over the stored cells.
  virtual AreaView area(std::size_t sheet, const RangeRef& range, AreaNeed need) = 0;
  virtual std::optional<RangeRef> used_range(std::size_t sheet) = 0;
  // What the worksheet functions keep about an array they are handed (Ctx::index_for): kept by
  // a host that keeps arrays for as long as the arrays live; null from a host that keeps
  // nothing, and the functions then compute directly.
  virtual ArrayIndex* index_for(const std::shared_ptr<const Array>& /*array*/) { return nullptr; }
  // The criteria texts the functions read lately (Ctx::criteria_texts); null when none are kept.
  virtual CriteriaTexts* criteria_texts() { return nullptr; }
};

}  // namespace quorvane::calc
