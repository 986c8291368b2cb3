// Table operations (data range, column lookup) and the JSON form of tables.
#include "model/features/table.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/text.h"
#include "core/value_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

// Works out a table's data rows, finds columns by name, and converts tables and their columns to
// and from JSON. Each record has one field list that its reader and both writers share, and a
// table's columns are carried as a nested list. The totals names follow the order of TotalsFn.
constexpr std::string_view totals_names[] = {"None", "Average", "Count", "CountNums", "Max",
                                             "Min",  "Sum",     "StdDev", "Var",      "Custom"};

// short_as_read is not listed, so how the formulas were written is lost through JSON.
auto fields(TableColumn& c) {
  return std::tuple{json::required("name", c.name), json::required("totals", c.totals),
                    json::optional("totals_label", c.totals_label), json::optional("formula", c.formula)};
}

// The query and the kept part are not listed and do not pass through JSON.
auto fields(Table& t) {
  return std::tuple{json::required("id", t.id),
                    json::required("name", t.name),
                    json::required("range", t.range),
                    json::required("header_row", t.header_row),
                    json::required("totals_row", t.totals_row),
                    json::required("columns", t.columns),
                    json::required("style", t.style),
                    json::required("banded_rows", t.banded_rows),
                    json::required("banded_cols", t.banded_cols),
                    json::required("first_col", t.first_col),
                    json::required("last_col", t.last_col),
                    json::required("filter_button", t.filter_button),
                    json::defaulted("filter", t.filter),
                    json::defaulted("filter_buttons", t.filter_buttons, feature_json::OmitEmpty<>{})};
}

}  // namespace

std::span<const std::string_view> json_variant_names(TotalsFn) { return totals_names; }

// Trims the header and total rows off the range. Rows 0 to 5 with both give 1 to 4; a lone header
// at row 0 gives first 1 and last 0, so none.
std::optional<RangeRef> Table::data_range() const {
  constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last = range.end.row;
  if (totals_row) {
    // Rows are unsigned: taking one from row 0 would wrap to the largest number and make a huge
    // range.
    if (last == 0) return std::nullopt;
    last -= 1;
  }
  std::uint32_t first = range.start.row;
  if (header_row) {
    if (first == top) return std::nullopt;  // the row after the header does not exist
    first += 1;
  }
  // Catches tables with no rows left after trimming, and also ranges whose rows were stored end
  // before start.
  if (last < first) return std::nullopt;
  RangeRef out;
  // Columns stored in reverse are put in order, whereas reversed rows give none above.
  out.start = CellRef{first, std::min(range.start.col, range.end.col)};
  out.end = CellRef{last, std::max(range.start.col, range.end.col)};
  return out;
}

std::optional<std::size_t> Table::column_index(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& c = columns[i].name;
    // std::equal takes its length from the column name alone, so equal sizes must be settled first
    // or it could read past the end of name.
    if (c.size() != name.size()) continue;
    if (std::equal(c.begin(), c.end(), name.begin(),
                   [](char x, char y) { return ascii_lower(x) == ascii_lower(y); })) {
      return i;
    }
  }
  return std::nullopt;
}

JsonStatus read_json(JsonReader& r, TableColumn& out) {
  return feature_json::read_whole(r, "TableColumn", out, [](TableColumn& c) { return fields(c); });
}

void write_json(JsonWriter& w, const TableColumn& c) { feature_json::write_fields(w, fields(table_of(c))); }

Json to_json(const TableColumn& c) { return feature_json::value_fields(fields(table_of(c))); }

JsonStatus read_json(JsonReader& r, Table& out) {
  return feature_json::read_whole(r, "Table", out, [](Table& t) { return fields(t); });
}

void write_json(JsonWriter& w, const Table& t) { feature_json::write_fields(w, fields(table_of(t))); }

Json to_json(const Table& t) { return feature_json::value_fields(fields(table_of(t))); }

}  // namespace quorvane
