// The pivot computation's shared state between its two halves: the definition resolved against
// the source, the item tables, the prefix tries and accumulators that the records pass fills,
// and the value of one report cell. Private to the pivot engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "engine/pivot/accumulate.h"
#include "engine/pivot/compute.h"
#include "engine/pivot/items.h"
#include "engine/pivot/pivot_calc.h"
#include "engine/pivot/source.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane::pivot::detail {

// A row or column field whose column the source has.
struct AxisField {
  std::size_t col = 0;
  const PivotField* def = nullptr;
  std::string format;  // the column's format code
};

// A value field: a source column's values, or a calculated field's results.
struct ValueField {
  const PivotValue* def = nullptr;
  bool calc = false;
  std::size_t index = 0;  // the source column, or the calculated field
  std::uint32_t acc = PrefixTrie::none;  // its accumulator within a key (columns only)
};

struct ResolvedFilter {
  const PivotFilter* def = nullptr;
  std::size_t col = 0;
  PivotDateGroup group = PivotDateGroup::None;
  bool off_axis = false;  // a page field, not the item selection of a row or column field
  std::string format;
};

struct Model {
  const Workbook& wb;
  const PivotTable& pivot;
  Source source;
  std::vector<AxisField> rows;
  std::vector<AxisField> cols;
  std::vector<ValueField> values;
  std::vector<ResolvedFilter> filters;
  std::vector<std::size_t> needed;  // source columns the calculated value fields sum
  std::vector<std::uint32_t> needed_acc;  // the accumulator of each needed column within a key
  std::optional<pivot_calc::CalcSet> calcs;
  std::vector<FieldItems> row_items;
  std::vector<FieldItems> col_items;
  // Every prefix of every path that occurred: the item trees' nodes.
  PrefixTrie row_trie;
  PrefixTrie col_trie;
  AccTable accs{0};

  Model(const Workbook& w, const PivotTable& p, Source s) : wb(w), pivot(p), source(std::move(s)) {}

  // The summary of value field v over the records under both prefixes; none when the key
  // never occurred.
  std::optional<Value> value(std::uint32_t row, std::uint32_t col, std::size_t v) const {
    if (row == PrefixTrie::none || col == PrefixTrie::none) return std::nullopt;
    return value_of(accs.find(row, col), v);
  }
  // The same for the accumulators of a key already found (null when the key never occurred).
  std::optional<Value> value_of(const Acc* key, std::size_t v) const;
};

// The second half of compute: the layout, the page filters, the header block and the body.
Result<Output, std::string> lay_out(const Model& m);

// The bounds of the records pass, which tests lower to reach them with small sources.
struct Limits {
  std::size_t keys = max_keys;
  std::size_t accumulators = max_accumulators;
};
Result<Output, std::string> compute_within(const Workbook& wb, const PivotTable& pivot, std::size_t sheet,
                                           const Limits& limits);

}  // namespace quorvane::pivot::detail
