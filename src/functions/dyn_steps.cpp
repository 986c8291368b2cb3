// Collection steps of the grouped summaries and of SORTBY: listed rows, group values and
// aggregates, matching rows by key, value headers and sort keys.
#include "functions/dyn_shared.h"

#include <string>

namespace quorvane::dynamic {

// Carries out the collecting steps between grouping or sorting keys and the finished rows. Groups
// travel as lists of row indexes: cell_rows picks the indexes whose keys match, and
// group_aggregates gathers the cells at such indexes one column at a time and reduces them to
// single values. group_rows does this for each key and appends the results to the key's own
// values. For sorting, rows_with_keys ties each line to its keys before anything is reordered. The
// functions share no changing state.
Lines listed_rows(const Array& a, std::span<const std::size_t> rows) {
  Lines out;
  out.reserve(rows.size());
  for (std::size_t r : rows) out.push_back(row_cells(a, r, 0, a.cols()));
  return out;
}

Line group_column_values(const Array& a, std::span<const std::size_t> rows, std::size_t col) {
  Line out;
  out.reserve(rows.size());
  for (std::size_t r : rows) {
    // Skipped cells leave no gap, so the result can be shorter than the row list. The column test
    // matters because cells lie row after row: in a 3-wide array, column 3 of row 0 would
    // otherwise read row 1's first cell.
    if (r >= a.rows() || col >= a.cols()) continue;
    const std::size_t i = r * a.cols() + col;
    if (i < a.data().size()) out.push_back(a.data()[i]);
  }
  return out;
}

// A group without rows still calls the aggregation once per column with an empty span, so it must
// cope with no values.
Line group_aggregates(const Array& a, std::span<const std::size_t> rows, std::size_t from, std::size_t to,
                      const Aggregation& aggregate) {
  Line out;
  for (std::size_t c = from; c < to; ++c) out.push_back(aggregate(group_column_values(a, rows, c)));
  return out;
}

// Output follows the order of the keys, since the map is only looked up and never walked.
Lines group_rows(const Lines& keys, const std::unordered_map<std::string, std::vector<std::size_t>>& groups,
                 const Array& values, std::size_t from, std::size_t to, const Aggregation& aggregate) {
  static const std::vector<std::size_t> no_rows;
  Lines out;
  out.reserve(keys.size());
  for (const Line& key : keys) {
    // Finds a group only if the map was filled with row_key texts.
    auto it = groups.find(row_key(key));
    const std::vector<std::size_t>& rows = it == groups.end() ? no_rows : it->second;
    Line line = key;
    Line aggregates = group_aggregates(values, rows, from, to, aggregate);
    std::move(aggregates.begin(), aggregates.end(), std::back_inserter(line));
    out.push_back(std::move(line));
  }
  return out;
}

// With both keys absent every source row matches, as a grand total needs. The result holds each
// row's stored index, not its position in the span.
std::vector<std::size_t> cell_rows(std::span<const KeyedRow> source, const std::optional<std::string>& row_key_text,
                                   const std::optional<std::string>& col_key_text) {
  std::vector<std::size_t> out;
  for (const KeyedRow& r : source) {
    if (row_key_text && row_key(r.row_keys) != *row_key_text) continue;
    if (col_key_text && row_key(r.col_keys) != *col_key_text) continue;
    out.push_back(r.index);
  }
  return out;
}

Line value_headers(Headers headers, const Array& values, std::size_t from, std::size_t to) {
  if (headers == Headers::FirstRow) return row_cells(values, 0, from, to);
  Line out;
  // Numbers follow the column's place in the array, not in the range: columns [2, 4) give "Value
  // 3" and "Value 4".
  for (std::size_t j = from; j < to; ++j) out.push_back(Value::text("Value " + std::to_string(j + 1)));
  return out;
}

Line sort_keys_of_row(std::span<const std::shared_ptr<const Array>> by, std::size_t row) {
  Line out;
  out.reserve(by.size());
  // Indexing the flat cells lets a by-array be a single row or a single column alike.
  for (const auto& b : by) out.push_back(row < b->data().size() ? b->data()[row] : Value());
  return out;
}

// Keys are matched by position, so the lines must still be in source order here.
std::vector<std::pair<Line, Line>> rows_with_keys(Lines lines, std::span<const std::shared_ptr<const Array>> by) {
  std::vector<std::pair<Line, Line>> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(std::move(lines[i]), sort_keys_of_row(by, i));
  return out;
}

}  // namespace quorvane::dynamic
