// Area and Host: the rectangles the evaluator passes around and its only road to the workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "model/workbook.h"

namespace quorvane::calc {

// One rectangle on one sheet; first <= last on both axes for every area the evaluator builds.
struct Area {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  std::size_t sheet = 0;

  static Area of(std::size_t sheet, const RangeRef& r) { return Area{r.start.row, r.start.col, r.end.row, r.end.col, sheet}; }
  RangeRef range() const { return RangeRef(first_row, first_col, last_row, last_col); }
  std::uint32_t rows() const { return last_row - first_row + 1; }
  std::uint32_t cols() const { return last_col - first_col + 1; }
  std::uint64_t cells() const { return std::uint64_t(rows()) * cols(); }
  bool is_cell() const { return first_row == last_row && first_col == last_col; }
  friend bool operator==(const Area&, const Area&) = default;
};

// Called with each visited value; answering false stops the visit.
using RangeVisitor = std::function<bool(const Value&)>;

// Everything the evaluator reads goes through this interface, so that the recalculation wave
// can compute cells on demand, detect circles and own the clock and the random stream.
class Host {
 public:
  virtual ~Host() = default;
  virtual const Workbook& workbook() const = 0;
  // The first sheet of that name, letter case aside; none when no sheet has it.
  virtual std::optional<std::size_t> sheet_index(std::string_view name) { return workbook().sheet_index(name); }
  // The cell's current value (computed first when due); Empty when it holds nothing.
  virtual Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) = 0;
  virtual double now_serial() = 0;
  // The next number of the run's stream, in [0, 1).
  virtual double random() = 0;
  virtual void note_volatile() {}
  // The area covered by the array spilled from that anchor; none when it holds none.
  virtual std::optional<RangeRef> spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) = 0;
  // rows × cols values, row by row.
  virtual std::vector<Value> range_values(std::size_t sheet, const RangeRef& area) = 0;
  // The area's values as one array value (an error when no array of that shape can be made).
  // A host may hand out one shared array for repeated reads of an area that cannot change.
  virtual Value range_array(std::size_t sheet, const RangeRef& area) {
    auto arr = Array::create(area.row_count(), area.col_count(), range_values(sheet, area));
    if (!arr) return Value::error(CellError::Value);
    return Value::array(std::move(*arr));
  }
  // The same for a caller that searches the area through an index kept with its array (the
  // criteria and exact lookups): a host sharing arrays may keep this one from its first read.
  virtual Value searched_range_array(std::size_t sheet, const RangeRef& area) { return range_array(sheet, area); }
  // The area's values as one shared array when every cell of it holds a plain value (no
  // formula, nothing spilled or in progress there): an element then reads as cell_value reads
  // its cell. Null when the area holds anything else or the host keeps no such arrays.
  virtual std::shared_ptr<const Array> plain_area(std::size_t /*sheet*/, const RangeRef& /*area*/) { return nullptr; }
  virtual std::optional<RangeRef> used_range(std::size_t sheet) = 0;
  // Visits the area's values row by row (cells holding nothing may be skipped). False when the
  // host cannot visit it; the caller then reads range_values instead.
  virtual bool visit_range(std::size_t sheet, const RangeRef& area, const RangeVisitor& visitor) = 0;
  // What the worksheet functions keep about an array they are handed (Ctx::index_for): kept by
  // a host that keeps arrays for as long as the arrays live; null from a host that keeps
  // nothing, and the functions then compute directly.
  virtual ArrayIndex* index_for(const std::shared_ptr<const Array>& /*array*/) { return nullptr; }
  // The criteria texts the functions read lately (Ctx::criteria_texts); null when none are kept.
  virtual CriteriaTexts* criteria_texts() { return nullptr; }
};

}  // namespace quorvane::calc
