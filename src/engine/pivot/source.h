// The pivot source: a range, table or defined name read as a list of records under unique
// column names, with each column's number format and numeric and date flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "core/value.h"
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
  explicit Records(std::size_t width = 0) : width_(width) {}
  std::size_t size() const { return width_ == 0 ? count_ : cells_.size() / width_; }
  bool empty() const { return size() == 0; }
  std::size_t width() const { return width_; }
  std::span<const Value> operator[](std::size_t i) const { return {cells_.data() + i * width_, width_}; }
  // Appends one record, taking its `width()` values.
  void push(std::span<Value> values);

 private:
  std::size_t width_ = 0;
  std::size_t count_ = 0;  // records of a block without columns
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
// is changed; failures are whole sentences for the user.
Result<Source, std::string> read_source(const Workbook& wb, std::string_view text, std::size_t sheet);

}  // namespace quorvane::pivot
