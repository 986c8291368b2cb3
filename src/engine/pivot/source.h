// The pivot source: a range, table or defined name read as a list of records under unique
// column names, with each column's number format and numeric and date flags.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "core/value.h"
#include "core/work_budget.h"
#include "model/workbook.h"

namespace quorvane::pivot {

// The most cells (header row included) a source block may hold.
inline constexpr std::uint64_t max_source_cells = 10'000'000;
// How deep defined names may refer to further names in a source text.
inline constexpr int max_name_depth = 4;

// The records of a source, row after row in one flat store: one value per column each, never
// an array. Indexing gives a record as a span of `width()` values.
class Records {
 public:
  // `counted_only`: the records are counted and their values dropped, for a reader that wants
  // the column flags and the count alone (indexing then gives nothing).
  explicit Records(std::size_t width = 0, bool counted_only = false) : width_(counted_only ? 0 : width) {}
  std::size_t size() const { return width_ == 0 ? count_ : cells_.size() / width_; }
  bool empty() const { return size() == 0; }
  std::size_t width() const { return width_; }
  std::span<const Value> operator[](std::size_t i) const { return {cells_.data() + i * width_, width_}; }
  void reserve(std::size_t records);
  // Appends one record, taking its `width()` values.
  void push(std::span<Value> values);

 private:
  std::size_t width_ = 0;
  std::size_t count_ = 0;  // records of a block without columns, or counted only
  std::vector<Value> cells_;
};

// A source block as read. The four column lists have one entry per column of the block.
struct Source {
  std::vector<std::string> names;    // unique, in the header's order
  std::vector<std::string> formats;  // the first data cell's format code per column
  std::vector<bool> numeric;         // some value, and every value a number
  std::vector<bool> dates;           // numeric, with a date or time format
  Records rows;                      // the rows below the header that are not wholly empty
  std::size_t sheet = 0;
  RangeRef range;  // header row included

  // The first column whose name equals `name` in ASCII letters without regard to case.
  std::optional<std::size_t> col(std::string_view name) const;
};

// Where a source text points: the sheet and the block on it.
struct SourceBlock {
  std::size_t sheet = 0;
  RangeRef range;
};

// The block a source text names: a table, a range with or without a sheet name (whole rows or
// columns cut to the used range), or a defined name holding one of these, resolved from
// `sheet`. `depth` counts the defined names already followed. Fails with a whole sentence.
Result<SourceBlock, std::string> resolve_inner(const Workbook& wb, std::string_view text, std::size_t sheet,
                                               int depth);

// The source block of a pivot table held by `sheet`, read with its header and records. Nothing
// is changed; failures are whole sentences for the user. `records_counted_only` keeps the
// records' count and the column flags but not their values (a command that only places fields
// need not copy a million records).
Result<Source, std::string> read_source(const Workbook& wb, std::string_view text, std::size_t sheet,
                                        bool records_counted_only = false);

// The same without the records and the numeric and date flags, for readers that walk the
// records in place (for_each_record): `rows` is left empty.
Result<Source, std::string> read_header(const Workbook& wb, std::string_view text, std::size_t sheet);

// Each record of the block in place, in order: f(index, values) with one pointer per column,
// null for an empty cell, valid during the call only; f answers false to stop the walk. Rows
// that show nothing are no records. The calling thread's work budget is looked at once per
// block of records; when it stops the work, so does the walk, and the caller finds it
// work::stopped().
template <class F>
void for_each_record(const Sheet& sheet, const RangeRef& block, F&& f) {
  if (block.row_count() < 2) return;
  const RangeRef data(block.start.row + 1, block.start.col, block.end.row, block.end.col);
  const std::size_t width = block.col_count();
  std::vector<const Value*> row(width, nullptr);
  std::vector<Value> tops(width);  // the top-left elements of array values
  std::size_t index = 0;
  work::Steps steps;
  bool any = false;
  auto take = [&](std::uint32_t col, const Value& v) {
    const std::size_t c = col - block.start.col;
    const Value* shown = &v;
    if (v.is_array()) {
      tops[c] = v.scalar();
      shown = &tops[c];
    }
    if (shown->is_empty()) return;
    row[c] = shown;
    any = true;
  };
  // False once f asked to stop, or the budget did.
  auto flush = [&] {
    if (!any) return true;
    if (steps.step()) return false;
    const bool go_on = f(index++, std::span<const Value* const>(row));
    std::fill(row.begin(), row.end(), nullptr);
    any = false;
    return go_on;
  };
  if (sheet.spilled_values.empty()) {
    // Only stored cells can show a value: walk them where they lie, row by row.
    std::uint32_t current = data.start.row;
    bool go_on = true;
    sheet.cells.for_each_in(data, [&](CellRef at, const Cell& cell) {
      if (at.row != current) {
        go_on = flush();
        if (!go_on) return false;
        current = at.row;
      }
      take(at.col, cell.value);
      return true;
    });
    if (go_on) flush();
  } else {
    for (std::uint32_t r = data.start.row; r <= data.end.row; ++r) {
      for (std::uint32_t c = data.start.col; c <= data.end.col; ++c)
        if (const Value* v = sheet.value_ref(r, c)) take(c, *v);
      if (!flush()) return;
    }
  }
}

}  // namespace quorvane::pivot
