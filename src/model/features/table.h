// Table, TableColumn and TotalsFn: a named block with header, data and total rows, its style
// options, its own filter and per-column totals and formulas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/features/autofilter.h"
#include "model/kept/kept.h"
#include "model/style.h"

namespace quorvane {

// The total-row function; the SUBTOTAL code is given beside each.
enum class TotalsFn : std::uint8_t {
  None,
  Average,    // 101
  Count,      // 103
  CountNums,  // 102
  Max,        // 104
  Min,        // 105
  Sum,        // 109
  StdDev,     // 107
  Var,        // 110
  Custom,     // the column's own formula, in totals_label
};

std::span<const std::string_view> json_variant_names(TotalsFn);

struct TableColumn {
  std::string name;
  TotalsFn totals = TotalsFn::None;
  std::optional<std::string> totals_label;  // label for None, formula for Custom
  std::optional<std::string> formula;       // calculated-column formula without "="
  // The formulas were read from a file, whose references without a table name go back without
  // one; the table's name is written into any other's. Never compared: it says how the formulas
  // were written, not what they are.
  bool short_as_read = false;

  bool operator==(const TableColumn& o) const {
    return name == o.name && totals == o.totals && totals_label == o.totals_label && formula == o.formula;
  }
};

// The query a table's rows come from (a data connection's), kept as the file held it: the query
// part, and what it says of each of the table's columns, which it names by their ids as read.
struct TableQuery {
  std::string part;                     // the queryTable part
  std::vector<std::uint32_t> column_ids;  // per column, its id as read
  std::vector<std::string> column_attrs;  // per column, its query attributes as written
};

// A table's query, if any. It is no part of what the table is: tables equal in all else are equal.
struct TableQueryRef {
  std::shared_ptr<const TableQuery> query;
  bool operator==(const TableQueryRef&) const { return true; }
};

struct Table;
struct TableMarkup;


struct Table {
  std::uint32_t id = 0;
  std::string name;
  RangeRef range;  // header, data and total rows
  bool header_row = true;
  bool totals_row = false;
  std::vector<TableColumn> columns;
  std::string style;
  bool banded_rows = true;
  bool banded_cols = false;
  bool first_col = false;
  bool last_col = false;
  bool filter_button = true;
  std::vector<FilterEntry> filter;  // column offsets count from the table's first column
  std::vector<FilterButton> filter_buttons;  // JSON key "filter_buttons", left out when empty
  TableQueryRef query;
  // The part the table was read from, if any, beside the table read from it (model/kept/kept.h): while
  // the table stays equal to it, a save writes the part (id and name this save's, differential
  // formats renumbered) with what the model does not hold: a totals label with no totals row, a
  // sort, filters it cannot hold, the insert row, the formats of new rows.
  Kept<Table, TableMarkup> kept;

  // The data rows over the table's columns (start column the smaller); none without data rows.
  // Works on the stored numbers as they are, so a range read unnormalised gives none or its
  // columns in order, and no row arithmetic wraps.
  std::optional<RangeRef> data_range() const;
  // The first column whose name equals `name` with ASCII letters compared without case.
  std::optional<std::size_t> column_index(std::string_view name) const;
  // The rows were sorted: the part's sort state no longer says how they lie and is left out.
  void sorted();

  bool operator==(const Table&) const = default;
};

// A table part as its file wrote it.
struct TableMarkup {
  std::string xml;
  std::vector<std::pair<std::uint32_t, Style>> dxfs;  // the differential formats it names, by the file's index
  // The rows were sorted since: the part's sort state no longer says how they lie and is left out.
  bool sorted = false;
};

inline void Table::sorted() {
  if (const auto read = kept.against(*this); !read || read.markup->sorted) return;
  kept = kept.rewritten([](Table&, TableMarkup& m) {
    m.sorted = true;
    return true;
  });
}

JsonStatus read_json(JsonReader& r, TableColumn& out);
void write_json(JsonWriter& w, const TableColumn& c);
Json to_json(const TableColumn& c);

JsonStatus read_json(JsonReader& r, Table& out);
void write_json(JsonWriter& w, const Table& t);
Json to_json(const Table& t);

}  // namespace quorvane
