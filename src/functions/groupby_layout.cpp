// GROUPBY and PIVOTBY: distinct keys in order, grouping, totals and the layout of the result.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "functions/dyn_shared.h"
#include "functions/groupby_shared.h"

namespace quorvane::groupby {
namespace {

using Row = std::vector<Value>;
using RowIndex = std::unordered_map<std::string, std::vector<std::size_t>>;

// Numbers within 1e-13 of the larger are equal (1 and 1.00000000000001 are two groups that
// keep their first-occurrence order); others compare after rounding to 15 digits.
std::weak_ordering number_order(double x, double y) {
  // The tolerance scales with the magnitude: 1e-10 around 1000. `<=` rather than `<` matters for
  // two zeros, where both sides are 0.
  if (std::fabs(x - y) <= 1e-13 * std::max(std::fabs(x), std::fabs(y))) return std::weak_ordering::equivalent;
  const double rx = round15(x);
  const double ry = round15(y);
  if (rx < ry) return std::weak_ordering::less;
  if (rx > ry) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

// One field under a direction: Empty last either way, errors all equal, else value order.
int field_cmp(const Value& a, const Value& b, std::int64_t direction) {
  const bool ea = a.kind() == Value::Kind::Empty;
  const bool eb = b.kind() == Value::Kind::Empty;
  // Settled before the direction is applied, so a descending sort does not lift Empty to the
  // front.
  if (ea || eb) return ea == eb ? 0 : (ea ? 1 : -1);
  if (a.kind() == Value::Kind::Error && b.kind() == Value::Kind::Error) return 0;
  const auto o = a.kind() == Value::Kind::Number && b.kind() == Value::Kind::Number
                     ? number_order(a.as_number(), b.as_number())
                     : compare(a, b);
  const int r = o < 0 ? -1 : (o > 0 ? 1 : 0);
  return direction < 0 ? -r : r;
}

// The result array of the assembled rows, shorter rows padded with Empty.
FnResult from_rows(std::vector<Row> rows) { return dynamic::from_rows(std::move(rows), Value()); }

// The cells of value column j at the listed rows.
std::vector<const Value*> column_cells(const Array& values, std::span<const std::size_t> rows, std::size_t j) {
  std::vector<const Value*> out;
  out.reserve(rows.size());
  for (std::size_t r : rows) {
    // A listed row beyond the value array is skipped, so the result can be shorter than `rows`.
    // The pointers lead into `values`, which must outlive them.
    if (r < values.rows() && j < values.cols()) out.push_back(&values.at(r, j));
  }
  return out;
}

// What summarises a group: an aggregation by kind, or the caller's summary.
struct Agg {
  AggKind kind = AggKind::Sum;
  // Not owned; when set it takes precedence over `kind`, which then stays at its default.
  const Summary* summary = nullptr;
  // Whether each group is measured against a whole (PERCENTOF and the caller's summaries).
  bool measured() const { return summary || kind == AggKind::PercentOf; }
};

// One value per value column for the group's rows, each measured against `whole` rows.
void append_aggregates(Row& row, const Array& values, std::span<const std::size_t> rows, const Agg& agg,
                       std::span<const std::size_t> whole) {
  for (std::size_t j = 0; j < values.cols(); ++j) {
    const auto cells = column_cells(values, rows, j);
    std::vector<const Value*> all;
    if (agg.measured()) all = column_cells(values, whole, j);
    if (agg.summary) {
      Value v = (*agg.summary)(cells, all);
      // A summary may return an array; its scalar goes in instead, so each value column adds
      // exactly one cell and the row stays aligned with the headers.
      row.push_back(v.is_array() ? v.scalar() : std::move(v));
    } else {
      row.push_back(aggregate(agg.kind, cells, all));
    }
  }
}

Row total_head(std::size_t width) {
  Row r(width);
  r[0] = Value::text("Total");
  return r;
}

// The sort argument distinct_keys gets: the argument when it names a key field, else 0.
std::int64_t key_sort(std::int64_t sort, std::size_t fields) {
  // With two key fields, -2 passes and -3 becomes 0: the keys then sort ascending, and
  // groupby_body reorders the finished rows by their third column.
  return static_cast<std::uint64_t>(std::llabs(sort)) <= fields ? sort : 0;
}

}  // namespace

// Compares field by field and lets the first difference decide. The length of `directions` sets
// how many fields are read, and a position missing from either key is passed over.
int cmp_keys(const Key& a, const Key& b, std::span<const std::int64_t> directions) {
  for (std::size_t i = 0; i < directions.size(); ++i) {
    if (i >= a.size() || i >= b.size()) continue;
    const int c = field_cmp(a[i], b[i], directions[i]);
    if (c) return c;
  }
  return 0;
}

// Keeps the first key for each distinct key_text, then sorts. `sort` names a field from 1,
// negative for descending; 0 or a number beyond the key's width orders by all fields ascending.
// The sort is stable, so keys that compare equal while their texts differ keep the order of first
// occurrence.
std::vector<Key> distinct_keys(const std::vector<Key>& keys, std::int64_t sort) {
  std::vector<Key> out;
  std::unordered_set<std::string> seen;
  for (const Key& k : keys) {
    if (seen.insert(key_text(k)).second) out.push_back(k);
  }
  if (out.empty()) return out;
  const std::size_t n = out.front().size();
  const std::vector<std::int64_t> ascending(n, 1);
  const auto k = static_cast<std::size_t>(std::llabs(sort));
  if (sort != 0 && k <= n) {
    std::stable_sort(out.begin(), out.end(), [&](const Key& a, const Key& b) {
      const Value empty;
      // Ties on the chosen field fall back to all fields ascending. With -2, the keys (A,1),
      // (B,2), (A,2) become (A,2), (B,2), (A,1).
      const int c = field_cmp(k - 1 < a.size() ? a[k - 1] : empty, k - 1 < b.size() ? b[k - 1] : empty, sort);
      if (c) return c < 0;
      return cmp_keys(a, b, ascending) < 0;
    });
  } else {
    std::stable_sort(out.begin(), out.end(), [&](const Key& a, const Key& b) { return cmp_keys(a, b, ascending) < 0; });
  }
  return out;
}

namespace {

// Works in stages: read the arguments, get the rows to use from prepare, group them by key text,
// summarise each group, sort, then add headers and the total. Of several bad arguments the first
// one tested decides the error. With a `summary`, argument 2 is not read.
FnResult groupby_body(Args args, const Summary* summary) {
  for (std::size_t pos : {0, 1}) {
    const Value& v = util::value_at(args, pos);
    if (v.kind() == Value::Kind::Error) return Err{v.as_error()};
  }
  const auto fields = util::as_array(util::value_at(args, 0));
  const auto values = util::as_array(util::value_at(args, 1));
  Agg agg;
  agg.summary = summary;
  if (!summary) {
    auto kind = parse_agg(util::value_at(args, 2));
    if (!kind) return Err{kind.error()};
    agg.kind = *kind;
  }
  auto header_code = dynamic::opt_count(args, 3);
  if (!header_code) return Err{header_code.error()};
  auto depth = dynamic::opt_count(args, 4);
  if (!depth) return Err{depth.error()};
  auto sort_arg = dynamic::opt_count(args, 5);
  if (!sort_arg) return Err{sort_arg.error()};
  auto filter = dynamic::opt_arr(args, 6);
  if (!filter) return Err{filter.error()};
  const std::shared_ptr<const Array> key_arrays[] = {fields};
  auto prep = prepare(key_arrays, *values, *header_code, *filter);
  if (!prep) return Err{prep.error()};
  const std::int64_t total_depth = depth->value_or(1);
  const std::int64_t sort = sort_arg->value_or(1);
  const std::size_t r = fields->cols();

  std::vector<Key> keys;
  RowIndex groups;
  keys.reserve(prep->rows.size());
  for (std::size_t row : prep->rows) {
    keys.push_back(key_row(*fields, row));
    // Filing and lookup use the same key_text, so each key that distinct_keys returns finds its
    // rows again below.
    groups[key_text(keys.back())].push_back(row);
  }
  const auto ordered = distinct_keys(keys, key_sort(sort, r));
  std::vector<Row> body;
  body.reserve(ordered.size());
  for (const Key& k : ordered) {
    Row row = k;
    append_aggregates(row, *values, groups[key_text(k)], agg, prep->rows);
    body.push_back(std::move(row));
  }
  const auto s = static_cast<std::size_t>(std::llabs(sort));
  if (s > r) {
    // Ordering by a value column: the key order above breaks ties.
    std::stable_sort(body.begin(), body.end(), [&](const Row& a, const Row& b) {
      // Column numbers count from 1 across keys and values: with two key fields, -3 sorts index 2,
      // the first value column, descending. A number past the row's end compares Empty with Empty
      // and leaves the order as it was.
      const Value empty;
      return field_cmp(s - 1 < a.size() ? a[s - 1] : empty, s - 1 < b.size() ? b[s - 1] : empty, sort) < 0;
    });
  }
  Row total = total_head(r);
  // Summarised from the rows themselves, not from the group results, since an average of averages
  // can differ. It joins the output after sorting, so the total never moves among the groups.
  append_aggregates(total, *values, prep->rows, agg, prep->rows);

  std::vector<Row> out;
  if (prep->show_headers) {
    Row head = prep->headers;
    head.insert(head.end(), prep->value_headers.begin(), prep->value_headers.end());
    out.push_back(std::move(head));
  }
  // Only the sign is used: negative puts the total above the groups, positive below, 0 leaves it
  // out.
  if (total_depth < 0) out.push_back(total);
  for (Row& row : body) out.push_back(std::move(row));
  if (total_depth > 0) out.push_back(std::move(total));
  return from_rows(std::move(out));
}

// Saturating product and sum for the size guard.
std::size_t sat_mul(std::size_t a, std::size_t b) {
  std::size_t out = 0;
  // A wrapped product could look small and pass the limit; SIZE_MAX stays at the top, and sat_add
  // keeps it there.
  return __builtin_mul_overflow(a, b, &out) ? SIZE_MAX : out;
}
std::size_t sat_add(std::size_t a, std::size_t b) {
  std::size_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? SIZE_MAX : out;
}

// What a PIVOTBY cell is measured against (`relative_to`): the rows of its column entry, of its
// row, or all of them.
enum class Relative : std::uint8_t { Column, Row, Grand };

Relative relative_to(Args args) {
  // Only summaries measured against a whole read it; a value it cannot use keeps the default.
  auto r = dynamic::opt_count(args, 10);
  if (!r || !*r) return Relative::Column;
  if (**r == 1) return Relative::Row;
  if (**r == 2) return Relative::Grand;
  return Relative::Column;
}

// Works like groupby_body with a second set of keys across the top. Rows are indexed by row key,
// by column key and by the pair, and body_row picks the index that fits each cell, so totals too
// come from source rows. Header rows and body rows all walk `entries` in the same order, which
// keeps the columns aligned.
FnResult pivotby_body(Args args, const Summary* summary) {
  for (std::size_t pos : {0, 1, 2}) {
    const Value& v = util::value_at(args, pos);
    if (v.kind() == Value::Kind::Error) return Err{v.as_error()};
  }
  const auto row_fields = util::as_array(util::value_at(args, 0));
  const auto col_fields = util::as_array(util::value_at(args, 1));
  const auto values = util::as_array(util::value_at(args, 2));
  Agg agg;
  agg.summary = summary;
  if (!summary) {
    auto kind = parse_agg(util::value_at(args, 3));
    if (!kind) return Err{kind.error()};
    agg.kind = *kind;
  }
  std::optional<std::int64_t> opts[5];
  for (std::size_t i = 0; i < 5; ++i) {
    // Arguments 4 to 8 in turn: header code, row total depth, row sort, column total depth, column
    // sort.
    auto o = dynamic::opt_count(args, 4 + i);
    if (!o) return Err{o.error()};
    opts[i] = *o;
  }
  auto filter = dynamic::opt_arr(args, 9);
  if (!filter) return Err{filter.error()};
  const std::shared_ptr<const Array> key_arrays[] = {row_fields, col_fields};
  auto prep = prepare(key_arrays, *values, opts[0], *filter);
  if (!prep) return Err{prep.error()};
  const std::int64_t row_depth = opts[1].value_or(1);
  const std::int64_t row_sort = opts[2].value_or(1);
  const std::int64_t col_depth = opts[3].value_or(1);
  const std::int64_t col_sort = opts[4].value_or(1);
  const std::size_t r = row_fields->cols();
  const std::size_t c = col_fields->cols();
  const std::size_t v = values->cols();

  // These lists run parallel to prep->rows: entry i describes row prep->rows[i], not row i.
  std::vector<Key> row_keys, col_keys;
  std::vector<std::string> row_texts, col_texts;
  for (std::size_t row : prep->rows) {
    row_keys.push_back(key_row(*row_fields, row));
    col_keys.push_back(key_row(*col_fields, row));
    row_texts.push_back(key_text(row_keys.back()));
    col_texts.push_back(key_text(col_keys.back()));
  }
  const auto rows_in_order = distinct_keys(row_keys, key_sort(row_sort, r));
  const auto cols_in_order = distinct_keys(col_keys, key_sort(col_sort, c));
  // The extra one leaves room for the Total entry. One row field, three column keys and two value
  // columns give 1 + 4 * 2 = 9 columns. The check comes before any cell is computed.
  const std::size_t width = sat_add(r, sat_mul(cols_in_order.size() + 1, v));
  if (sat_mul(rows_in_order.size() + 2, width) > util::max_array_cells) return Err{CellError::Num};

  RowIndex cells, by_row, by_col;
  for (std::size_t i = 0; i < prep->rows.size(); ++i) {
    const std::size_t row = prep->rows[i];
    std::string pair = row_texts[i];
    // The separator keeps pairs apart that would otherwise join to the same text, such as `ab`
    // with `c` and `a` with `bc`. body_row must build its lookup text the same way.
    pair += '\x02';
    pair += col_texts[i];
    cells[pair].push_back(row);
    by_row[row_texts[i]].push_back(row);
    by_col[col_texts[i]].push_back(row);
  }

  std::vector<std::string> col_key_texts;
  col_key_texts.reserve(cols_in_order.size());
  for (const Key& k : cols_in_order) col_key_texts.push_back(key_text(k));

  // Column entries: an index into the distinct column keys, or none for the Total entry.
  std::vector<std::optional<std::size_t>> entries;
  // The sign of the depth puts Total before or after the column keys; 0 leaves it out.
  if (col_depth < 0) entries.emplace_back();
  for (std::size_t k = 0; k < cols_in_order.size(); ++k) entries.emplace_back(k);
  if (col_depth > 0) entries.emplace_back();

  std::vector<Row> out;
  for (std::size_t level = 0; level < c; ++level) {
    // The corner above the row keys holds empty texts, as the application's results show.
    Row head(r, Value::text(""));
    for (const auto& e : entries) {
      Value label;
      if (!e) {
        // Total is written on the first header row only; on deeper levels its label stays Empty.
        if (level == 0) label = Value::text("Total");
      } else if (level < cols_in_order[*e].size()) {
        label = cols_in_order[*e][level];
      }
      for (std::size_t j = 0; j < v; ++j) head.push_back(label);
    }
    out.push_back(std::move(head));
  }
  // With two or more value columns this row appears even when headers are not shown, since the
  // labels above repeat and cannot tell the columns apart.
  if (v >= 2 || prep->show_headers) {
    Row head;
    if (prep->show_headers) {
      // Takes only the first r headers, one for each row key column; the value headers follow once
      // per entry.
      head.assign(prep->headers.begin(), prep->headers.begin() + static_cast<std::ptrdiff_t>(r));
    } else {
      head.resize(r);
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
      head.insert(head.end(), prep->value_headers.begin(), prep->value_headers.end());
    }
    out.push_back(std::move(head));
  }

  const std::vector<std::size_t> no_rows;
  const Relative relative = agg.measured() ? relative_to(args) : Relative::Column;
  auto rows_of = [](const RowIndex& index, const std::string& text) -> const std::vector<std::size_t>* {
    auto it = index.find(text);
    return it == index.end() ? nullptr : &it->second;
  };
  // One body row: the row key (none for the row total) against every column entry.
  std::string pair;
  auto body_row = [&](const Key* row_key) {
    Row row;
    std::string row_text;
    if (row_key) {
      row = *row_key;
      row_text = key_text(*row_key);
    } else {
      row = total_head(r);
    }
    for (const auto& e : entries) {
      const std::vector<std::size_t>* contributing = nullptr;
      // Four cases: a pair of keys, a row key under Total, a column key in the total row, and the
      // corner where both totals meet, which takes all rows.
      if (row_key && e) {
        pair.assign(row_text);
        pair += '\x02';
        pair += col_key_texts[*e];
        contributing = rows_of(cells, pair);
      } else if (row_key) {
        contributing = rows_of(by_row, row_text);
      } else if (e) {
        contributing = rows_of(by_col, col_key_texts[*e]);
      } else {
        contributing = &prep->rows;
      }
      if (!contributing || contributing->empty()) {
        row.resize(row.size() + v);  // a pair that never occurs stays blank, not 0
        continue;
      }
      const std::vector<std::size_t>* whole = &prep->rows;
      if (agg.measured()) {
        // A Total entry has no column key and the total row no row key; there the whole stays at
        // all rows. By default a cell of 30 in a column summing to 120 gives 0.25 for PERCENTOF.
        if (relative == Relative::Column && e) whole = rows_of(by_col, col_key_texts[*e]);
        if (relative == Relative::Row && row_key) whole = rows_of(by_row, row_text);
        if (!whole) whole = &no_rows;
      }
      append_aggregates(row, *values, *contributing, agg, *whole);
    }
    return row;
  };
  if (row_depth < 0) out.push_back(body_row(nullptr));
  for (const Key& k : rows_in_order) out.push_back(body_row(&k));
  if (row_depth > 0) out.push_back(body_row(nullptr));
  return from_rows(std::move(out));
}

}  // namespace

Value groupby_fn(Args args, Ctx&) { return util::finish(groupby_body(args, nullptr)); }
Value pivotby_fn(Args args, Ctx&) { return util::finish(pivotby_body(args, nullptr)); }
// The summary is used by address only while this call runs, so a temporary is enough.
Value groupby_with(Args args, const Summary& summary) { return util::finish(groupby_body(args, &summary)); }
Value pivotby_with(Args args, const Summary& summary) { return util::finish(pivotby_body(args, &summary)); }

}  // namespace quorvane::groupby
