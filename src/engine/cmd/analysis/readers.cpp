// The parameter and input readers of the analysis tools.
#include "engine/cmd/analysis/readers.h"

#include <cmath>

#include "core/num.h"
#include "core/text.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

// A range of one row and several columns is read along the row; anything else down a column.
bool one_row(const RangeRef& r) { return r.row_count() == 1 && r.col_count() > 1; }

}  // namespace

std::string column_label(std::size_t index) { return "Column" + std::to_string(index + 1); }
std::string spaced_column_label(std::size_t index) { return "Column " + std::to_string(index + 1); }

EngineError non_numeric() { return EngineError::message("Input range contains non-numeric data."); }

// An infinite or NaN number is reported as none, so callers have a single case to test for.
std::optional<double> num(const Params& p, std::string_view key) {
  const auto x = p.number(key);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

Result<std::optional<double>, EngineError> confidence_percent(const Params& p) {
  // An unreadable confidence is a success holding no value, which lets the caller tell it apart
  // from a level that is out of range.
  const auto x = num(p, "confidence");
  if (!x) return std::optional<double>();
  // Values strictly between 0 and 1 are taken as fractions: 0.9 becomes 90, while 90 stays.
  // Exactly 1 means 1 percent, and a level below 1 percent has to be written as a fraction, such
  // as 0.005 for 0.5.
  const double c = *x > 0 && *x < 1 ? 100 * *x : *x;
  if (!(c > 0 && c < 100)) return Err{p.bad("the confidence level must be between 0 and 100")};
  return std::optional<double>(c);
}

bool flag(const Params& p, std::string_view key) { return p.flag(key).value_or(false); }

bool by_rows(const Params& p) { return p.choice<Grouping>("groupedBy") == Grouping::Rows; }

// Bytes outside ASCII letters and digits are dropped, so "Two-Sample (1)" becomes "twosample1",
// and a text with none of them becomes empty.
std::string norm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) out += c;
    else if (c >= 'A' && c <= 'Z') out += ascii_lower(c);
  }
  return out;
}

std::optional<std::string> output_text(const Params& p) {
  const auto v = p.text("output");
  if (!v) return std::nullopt;
  const std::string_view t = trim(*v);
  if (t.empty()) return std::nullopt;
  // `t` is only a view of the parameter's text, so the caller is given a copy of its own.
  return std::string(t);
}

Result<quorvane::whatif::SheetRange, EngineError> input_range(const Session& s, const Params& p, std::string_view key) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // One message serves both an absent parameter and a blank one.
  const std::string missing = "missing `" + std::string(key) + "` (the input range)";
  // The first of the key and its alias holding a text counts: a caller who named the range and
  // left it blank meant it.
  if (const auto given = p.text(key)) {
    const std::string_view text = trim(*given);
    if (text.empty()) return Err{p.bad(missing)};
    auto range = quorvane::whatif::parse_range(*(*d)->wb, text, p.subject());
    if (!range) return Err{std::move(range).error()};
    // Checked on the parsed range alone, before block_values allocates one Value for each cell of
    // it.
    if (range->second.cell_count() > input_cell_limit)
      return Err{p.bad("the input range is too large (" + std::to_string(input_cell_limit) + " cells at most)")};
    return range;
  }
  return Err{p.bad(missing)};
}

std::vector<Value> block_values(const Session& s, std::size_t sheet_index, const RangeRef& range) {
  // The document is dereferenced without a test here, so a caller must already know that one is
  // open; input_range and variables both check it first.
  const Sheet& sheet = (*s.doc())->wb->sheet(sheet_index);
  const std::uint32_t width = range.col_count();
  std::vector<Value> out(range.cell_count());
  auto at = [&](CellRef c) -> Value& {
    // Row-major place within the block. For B2:D4 the width is 3, and C3, one row down and one
    // column in, lands at 1 · 3 + 1 = 4. The cast makes the multiplication run in std::size_t.
    return out[std::size_t{c.row - range.start.row} * width + (c.col - range.start.col)];
  };
  sheet.cells.for_each_in(range, [&](CellRef c, const Cell& cell) {
    if (!cell.value.is_empty() || cell.formula) at(c) = cell.value;
  });
  // Values spilled from array formulas show where a cell holds nothing of its own.
  for (auto it = sheet.spilled_values.lower_bound(range.start); it != sheet.spilled_values.end(); ++it) {
    const CellRef c = it->first;
    // The loop relies on the spilled values being ordered by row first: it starts at the range's
    // first cell and can stop once past the last row. Cells on rows in between but outside the
    // columns are skipped by the next test.
    if (c.row > range.end.row) break;
    if (!range.contains(c)) continue;
    const Cell* own = sheet.cells.get(c.row, c.col);
    // A cell with a formula counts as having content of its own even when its value is empty, so a
    // spilled value does not replace it.
    if (!own || (own->value.is_empty() && !own->formula)) at(c) = it->second;
  }
  return out;
}

Result<std::vector<Var>, EngineError> variables(const Session& s, std::size_t sheet, const RangeRef& range, bool rows,
                                                bool labels, const DefaultLabel& default_label) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // The sheet index is tested before block_values uses it to fetch the sheet.
  if (sheet >= (*d)->wb->sheets.size()) return Err{EngineError::no_workbook()};
  std::vector<Value> cells = block_values(s, sheet, range);
  const std::size_t height = range.row_count(), width = range.col_count();
  // A range of ten rows and three columns gives three variables of ten cells, or ten variables of
  // three when read by rows.
  const std::size_t count = rows ? height : width;
  const std::size_t length = rows ? width : height;
  std::vector<Var> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    Var& v = out[i];
    v.label = default_label(i);
    v.values.reserve(length);
    for (std::size_t j = 0; j < length; ++j) {
      // `cells` is always row by row, so reading by columns steps through it a whole width at a
      // time. Each cell is moved out exactly once, and `cells` is not read again.
      Value& cell = rows ? cells[i * width + j] : cells[j * width + i];
      v.values.push_back(std::move(cell));
    }
    if (labels && !v.values.empty()) {
      std::string text = v.values.front().display();
      // A blank label cell leaves the default label in place, yet it is still removed from the
      // values below. A variable of one cell therefore ends up with no values when labels are on.
      if (!trim(text).empty()) v.label = std::move(text);
      v.values.erase(v.values.begin());
    }
  }
  return out;
}

Result<std::vector<double>, EngineError> numbers(std::span<const Value> values, bool skip_empty) {
  std::vector<double> out;
  out.reserve(values.size());
  for (const Value& v : values) {
    // Order is kept, but a skipped blank closes the gap, so with `skip_empty` a position in the
    // result no longer tells the cell it came from.
    if (v.is_number()) out.push_back(v.as_number());
    else if (!(skip_empty && v.is_empty())) return Err{non_numeric()};
  }
  return out;
}

namespace {

Result<Var, EngineError> one_line(const Session& s, const Params& p, std::string_view key, std::string_view label) {
  auto range = input_range(s, p, key);
  if (!range) return Err{std::move(range).error()};
  const RangeRef& r = range->second;
  // A single cell passes this test and is read as a column of one value.
  if (r.row_count() > 1 && r.col_count() > 1)
    return Err{EngineError::message("Input range must be a single row or column.")};
  // one_row picks the direction in which the line forms one variable, so the label function can
  // ignore its index.
  auto vars = variables(s, range->first, r, one_row(r), flag(p, "labels"),
                        [label](std::size_t) { return std::string(label); });
  if (!vars) return Err{std::move(vars).error()};
  if (vars->empty()) return Err{p.bad("empty input range")};
  return std::move(vars->front());
}

}  // namespace

Result<std::vector<double>, EngineError> series(const Session& s, const Params& p) {
  // The label is left empty because only the numbers are returned.
  auto v = one_line(s, p, "range", "");
  if (!v) return Err{std::move(v).error()};
  return numbers(v->values, false);
}

Result<Var, EngineError> single(const Session& s, const Params& p, std::string_view key, std::string_view label) {
  return one_line(s, p, key, label);
}

Result<TwoSamples, EngineError> two_samples(const Session& s, const Params& p, bool skip_empty) {
  TwoSamples out;
  // Reads one sample and fills the output only after both the numbers and their count have been
  // accepted.
  auto read = [&](std::string_view key, std::string_view label, Var& var,
                  std::vector<double>& xs) -> Result<void, EngineError> {
    auto v = single(s, p, key, label);
    if (!v) return Err{std::move(v).error()};
    auto n = numbers(v->values, skip_empty);
    if (!n) return Err{std::move(n).error()};
    // Counts numbers, not cells: the label is already off, and blanks are gone when `skip_empty`
    // is set. Three cells holding a label, a blank and one number are refused.
    if (n->size() < 2) return Err{EngineError::message("Each input range needs at least two numbers.")};
    var = std::move(*v);
    xs = std::move(*n);
    return {};
  };
  // The samples are read in order, so when both ranges are bad the error of `range1` is the one
  // returned.
  if (auto r = read("range1", "Variable 1", out.first, out.x1); !r) return Err{std::move(r).error()};
  if (auto r = read("range2", "Variable 2", out.second, out.x2); !r) return Err{std::move(r).error()};
  return out;
}

Result<std::vector<std::pair<std::string, std::vector<double>>>, EngineError> matrix_vars(const Session& s,
                                                                                         const Params& p) {
  auto range = input_range(s, p, "range");
  if (!range) return Err{std::move(range).error()};
  const bool rows = by_rows(p);
  const RangeRef& r = range->second;
  // The limit applies to rows or columns depending on the grouping, and is tested before any cell
  // is read.
  if ((rows ? r.row_count() : r.col_count()) > matrix_var_limit)
    return Err{p.bad("too many variables (" + std::to_string(matrix_var_limit) + " at most)")};
  auto vars = variables(s, range->first, r, rows, flag(p, "labels"), spaced_column_label);
  if (!vars) return Err{std::move(vars).error()};
  std::vector<std::pair<std::string, std::vector<double>>> out;
  out.reserve(vars->size());
  for (Var& v : *vars) {
    // Blanks are refused rather than skipped, which keeps all variables equally long; the matrix
    // tools pair their values by position.
    auto n = numbers(v.values, false);
    if (!n) return Err{std::move(n).error()};
    out.emplace_back(std::move(v.label), std::move(*n));
  }
  return out;
}

}  // namespace quorvane::cmd::analysis
