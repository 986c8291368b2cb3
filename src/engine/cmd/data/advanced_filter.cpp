// "data.advancedFilter": the criteria range's rows are alternatives (or), the conditions of one
// row must all hold (and). A criteria cell under a label that names no list column may hold a
// formula written for the list's first data row, which is moved down to every row it tests.
#include "engine/cmd/data/advanced_filter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "calc/evaluate.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "engine/cmd/data/range_args.h"
#include "engine/cmd/edit/find_match.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"

namespace quorvane::cmd::data {
namespace {

// The subject of parameter faults: the bus names the command that is running (the table that
// registers this handler is the what-if family's).
constexpr std::string_view id{};
constexpr std::uint64_t list_cell_limit = 50'000'000;
// Rows and columns are limited separately, so a range may reach both limits at once.
constexpr std::uint32_t criteria_row_limit = 10'000;
constexpr std::uint32_t criteria_col_limit = 1'024;
// Each computed condition is evaluated once per data row: past this many evaluations one call
// would run for hours, so it is refused before any work.
constexpr std::uint64_t computed_eval_limit = 10'000'000;

// None marks a text criterion without a leading operator, which is tested as a number or as the
// beginning of the text.
enum class Op : std::uint8_t { None, Eq, Ne, Lt, Gt, Le, Ge };

// The tolerance scales with b, the criterion, and doesn't shrink below 1e-12: against 1,000,000 a
// difference of 1e-6 passes, and 0.1 + 0.2 passes against 0.3. NaN is never close.
bool close(double a, double b) { return std::fabs(a - b) <= std::max(std::fabs(b), 1.0) * 1e-12; }

// One filled criteria cell, prepared before the rows are tested. A computed condition uses tree
// and at; a column condition uses col and crit, plus the fields from op to pattern when the
// criterion is text.
struct Cond {
  bool computed = false;
  std::uint32_t col = 0;  // list column offset of a column condition
  Value crit;
  // A text criterion, read once.
  Op op = Op::None;
  bool lone = false;  // an operator without operand
  std::string operand;  // trimmed, lower-cased
  // Set when the operand reads as a number. It decides whether number cells are compared by value.
  std::optional<double> number;
  std::optional<edit::Pattern> pattern;  // begins-with (no operator) or the operand's wildcards
  // A computed condition.
  std::shared_ptr<const Expr> tree;
  // The criteria cell that holds the formula, passed on as its position when it is evaluated.
  CellRef at;
};

// Splits a text criterion into operator and operand. ">=10" gives Ge with number 10, "<>a*" gives
// Ne with a pattern, and "app" gives None with the pattern "app*".
Cond text_cond(std::uint32_t col, const std::string& text, DateSystem sys) {
  Cond c;
  c.col = col;
  c.crit = Value::text(text);
  std::string_view rest = text;
  // The two-character operators must be tried first, or "<=5" would be read as Lt with the operand
  // "=5".
  for (auto [prefix, op] : {std::pair{"<>", Op::Ne}, {">=", Op::Ge}, {"<=", Op::Le}, {"<", Op::Lt}, {"=", Op::Eq},
                            {">", Op::Gt}}) {
    const std::string_view p = prefix;
    if (rest.starts_with(p)) {
      c.op = op;
      rest.remove_prefix(p.size());
      break;
    }
  }
  // Tested before the trimming, so "=" is lone but "= " with a space is not.
  c.lone = c.op != Op::None && rest.empty();
  const std::string_view operand = trim(rest);
  if (auto n = parse_numeric(operand, sys)) c.number = n->value;
  c.operand = to_lower_full(operand);
  // The added star turns the pattern into a begins-with test. With an operator a pattern is made
  // just for operands holding * or ?, and other operands are compared as plain text.
  if (c.op == Op::None) c.pattern.emplace(c.operand + "*");
  else if (c.operand.find_first_of("*?") != std::string::npos) c.pattern.emplace(c.operand);
  return c;
}

// The list cell under test, its display text read only when a condition needs it.
struct Probe {
  const Workbook& wb;
  const Sheet& sheet;
  std::uint32_t row;
  std::uint32_t col;
  // A reference, so the value must outlive the probe.
  const Value& value;
  std::optional<std::string> shown;
  const std::string& text() {
    // Lower-cased like the operand, which makes text tests ignore case. The result is kept for
    // further calls on the same probe.
    if (!shown) shown = to_lower_full(display::value_text(wb, sheet, row, col));
    return *shown;
  }
};

// Tests a cell against a text criterion in three stages: an operator alone, no operator, then an
// operator with an operand. The last stage first works out an order between cell and operand, and
// the switch reads it.
bool text_holds(const Cond& c, Probe& p) {
  const Value& v = p.value;
  if (c.lone) {
    // "=" alone finds blank cells and "<>" alone finds filled ones, where a cell that displays
    // nothing counts as blank. The other operators alone hold for every cell.
    if (c.op == Op::Eq) return v.is_empty() || p.text().empty();
    if (c.op == Op::Ne) return !(v.is_empty() || p.text().empty());
    return true;
  }
  if (c.op == Op::None) {
    // By value rather than by beginning: the criterion text 5 finds the number 5 but not 50, which
    // the pattern "5*" would accept.
    if (v.is_number() && c.number) return close(v.as_number(), *c.number);
    // Needed because a pattern of a star alone could match the empty text of a blank cell.
    if (v.is_empty()) return false;
    return c.pattern->match(p.text());
  }
  // -1, 0, 1; none when unordered.
  std::optional<int> order;
  // If either number is NaN none of the three tests holds and the order stays unset.
  if (v.is_number() && c.number) {
    const double a = v.as_number(), b = *c.number;
    if (a < b) order = -1;
    else if (a > b) order = 1;
    else if (a == b) order = 0;
  } else if (((v.is_number() || v.is_empty()) && !c.number) || (!v.is_number() && !v.is_empty() && c.number)) {
    // A number or a blank has no order against a text operand, nor has text against a number. The
    // four order operators then fail: a cell with "abc" doesn't satisfy ">5".
    order = std::nullopt;
  } else {
    const int k = p.text().compare(c.operand);
    order = k < 0 ? -1 : (k > 0 ? 1 : 0);
  }
  switch (c.op) {
    case Op::Lt: return order && *order < 0;
    case Op::Gt: return order && *order > 0;
    case Op::Le: return order && *order <= 0;
    case Op::Ge: return order && *order >= 0;
    case Op::Eq:
      // With an operator equality is exact, while a plain number goes through close.
      if (v.is_number() && c.number) return v.as_number() == *c.number;
      if (c.pattern) return c.pattern->match(p.text());
      return p.text() == c.operand;
    case Op::Ne:
      if (v.is_number() && c.number) return v.as_number() != *c.number;
      if (c.pattern) return !c.pattern->match(p.text());
      // Values of unlike kinds count as different, so the number 5 satisfies "<>abc".
      return !order || p.text() != c.operand;
    case Op::None: break;
  }
  return false;
}

// The criterion's type picks the test. Numbers, booleans and errors match just their own type, so
// the criterion 5 passes over a cell holding the text "5".
bool column_holds(const Cond& c, Probe& p) {
  const Value& crit = c.crit;
  const Value& v = p.value;
  // Blank criteria cells are dropped earlier; this catches a criteria formula whose value is
  // empty, which then sets no limit.
  if (crit.is_empty()) return true;
  if (crit.is_number()) return v.is_number() && close(v.as_number(), crit.as_number());
  if (crit.is_bool()) return v.is_bool() && v.as_bool() == crit.as_bool();
  if (crit.is_error()) return v.is_error() && v.as_error() == crit.as_error();
  if (crit.is_text()) return text_holds(c, p);
  return false;
}

// Reads a computed condition's result. An array counts by its top left value, and text, errors and
// empty values are false.
bool truthy(const Value& v) {
  if (v.is_array()) {
    const Array& a = v.as_array();
    if (a.rows() == 0 || a.cols() == 0) return false;
    return truthy(a.at(0, 0));
  }
  if (v.is_bool()) return v.as_bool();
  if (v.is_number()) return v.as_number() != 0;
  return false;
}

}  // namespace

// Runs in three stages: the arguments and criteria are read into conditions, each data row gets
// its verdict in pass, and one edit then hides rows or writes the copy. Errors up to that edit
// leave the workbook unchanged.
Result<Json, EngineError> advanced_filter(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  whatif::SheetRange list;
  if (auto text = p.text("range")) {
    auto r = whatif::parse_range(wb, *text, id);
    if (!r) return Err{std::move(r).error()};
    list = *r;
  } else {
    // Without a range the list is the region around the active cell on the active sheet.
    const CellRef a = (*d)->selection.active;
    list = {wb.active_sheet, selection::current_region(wb.sheet(wb.active_sheet), a.row, a.col)};
  }
  // Read without a test, so the criteria parameter must be present when this handler runs.
  auto crit = whatif::parse_range(wb, *p.text("criteria"), id);
  if (!crit) return Err{std::move(crit).error()};
  std::optional<whatif::SheetRange> copy_to;
  if (auto text = p.text("copyTo")) {
    auto r = whatif::parse_range(wb, *text, id);
    if (!r) return Err{std::move(r).error()};
    copy_to = *r;
  }
  const bool unique = p.flag("unique").value_or(false);

  const auto [list_sheet_index, block] = list;
  const auto [crit_sheet_index, crange] = *crit;
  if (block.cell_count() > list_cell_limit) return Err{bad(id, "the list range is too large")};
  if (crange.row_count() > criteria_row_limit || crange.col_count() > criteria_col_limit)
    return Err{bad(id, "the criteria range is too large")};

  const Sheet& sheet = wb.sheet(list_sheet_index);
  const Sheet& csheet = wb.sheet(crit_sheet_index);
  // List headers and criteria labels both pass through here, so they match by displayed text
  // without regard to case or outer spaces.
  auto label = [&](const Sheet& sh, std::uint32_t row, std::uint32_t col) {
    return to_lower_full(std::string(trim(display::cell_text(wb, sh, row, col))));
  };
  // When two headers have the same label the first is kept, so a condition under that label tests
  // the leftmost column.
  std::unordered_map<std::string, std::uint32_t> columns;
  for (std::uint32_t col = block.start.col; col <= block.end.col; ++col)
    columns.try_emplace(label(sheet, block.start.row, col), col - block.start.col);

  std::vector<std::vector<Cond>> alternatives;
  std::uint64_t computed = 0;
  for (std::uint32_t row = crange.start.row + 1; row <= crange.end.row && crange.row_count() > 1; ++row) {
    // Added even when the row turns out blank. An empty list of conditions holds for every data
    // row, so one blank criteria row lets the whole list through.
    std::vector<Cond>& conds = alternatives.emplace_back();
    for (std::uint32_t col = crange.start.col; col <= crange.end.col; ++col) {
      const Cell* cell = csheet.cell(row, col);
      if (!cell || (!cell->formula && cell->value.is_empty())) continue;
      std::string name = label(csheet, crange.start.row, col);
      // An empty label is not looked up, because the list may have a blank header of its own.
      auto found = name.empty() ? columns.end() : columns.find(name);
      if (found != columns.end()) {
        const Value v = csheet.value(row, col);
        if (v.is_text()) {
          conds.push_back(text_cond(found->second, v.as_text(), wb.date_system));
        } else {
          Cond& cond = conds.emplace_back();
          cond.col = found->second;
          cond.crit = v;
        }
      } else if (cell->formula && cell->formula->has_tree()) {
        Cond& cond = conds.emplace_back();
        cond.computed = true;
        // Shared ownership keeps the formula tree alive for the row loop.
        cond.tree = cell->formula->tree();
        cond.at = CellRef{row, col};
        ++computed;
      } else {
        // A plain value needs a label that names a list column; just a formula may stand under
        // another label or none.
        return Err{EngineError::message("The criteria label `" + name + "` doesn't match a column of the list.")};
      }
    }
  }
  const std::uint32_t first = block.start.row + 1;
  // The header row is taken off, so a list of one row has 0 data rows.
  const std::uint32_t data_rows = block.row_count() - 1;
  // Eleven computed conditions over 1,000,000 rows make 11,000,000 evaluations and are refused;
  // ten are accepted. The product is formed in 64 bits.
  if (computed * data_rows > computed_eval_limit) return Err{bad(id, "the criteria range is too large")};

  // Whether each data row matches.
  std::vector<bool> pass(data_rows, false);
  std::unordered_set<std::string> seen;
  std::string key;
  std::uint32_t matched = 0;
  for (std::uint32_t k = 0; k < data_rows; ++k) {
    const std::uint32_t row = first + k;
    // A criteria range with nothing below its labels gives no alternatives, and then every row
    // matches.
    bool ok = alternatives.empty();
    for (const auto& conds : alternatives) {
      bool all = true;
      for (const Cond& c : conds) {
        if (c.computed) {
          // A formula =B2>10 written for first data row 2 tests B5 when k is 3. The list's sheet
          // is passed with it, not the sheet of the criteria.
          const Expr moved = shift_relative(*c.tree, k, 0);
          all = truthy(calc::evaluate_expr(wb, list_sheet_index, c.at.row, c.at.col, moved));
        } else {
          const std::uint32_t col = block.start.col + c.col;
          const Value* v = sheet.value_ref(row, col);
          // Stands in for cells that aren't stored. It is static so that the probe's reference
          // stays valid.
          static const Value empty;
          Probe probe{wb, sheet, row, col, v ? *v : empty, std::nullopt};
          all = column_holds(c, probe);
        }
        if (!all) break;
      }
      if (all) {
        ok = true;
        break;
      }
    }
    // Just rows that matched enter the set, so the first matching copy is kept and a failing row
    // can't displace it.
    if (ok && unique) {
      key.clear();
      for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) {
        const std::string text = to_lower_full(display::value_text(wb, sheet, row, col));
        // The length before each text keeps the columns apart: "ab" and "c" would otherwise give
        // the same key as "a" and "bc".
        const auto n = static_cast<std::uint32_t>(text.size());
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        key.append(text);
      }
      // A repeated row is marked as not passing, so filtering in place hides it too and it isn't
      // counted in matched.
      ok = seen.insert(key).second;
    }
    pass[k] = ok;
    matched += ok;
  }

  JsonObject out;
  if (!copy_to) {
    auto done = edit(s, [&, &list_sheet_index = list_sheet_index](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(list_sheet_index);
      if (!sh) return Err{std::move(sh).error()};
      for (std::uint32_t k = 0; k < data_rows; ++k) {
        // A row that fails gets a row record if it has none. One that passes is shown again just
        // where a record exists, which undoes an earlier filter without creating records.
        if (!pass[k]) (*sh)->rows[first + k].hidden = true;
        else if (auto it = (*sh)->rows.find(first + k); it != (*sh)->rows.end()) it->second.hidden = false;
      }
      // Hidden rows change what SUBTOTAL and AGGREGATE count.
      c.full_recalc = true;
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    out.set("hiddenRows", Json(data_rows - matched));
    out.set("matched", Json(matched));
    return Json(std::move(out));
  }

  const auto [to_sheet, to_range] = *copy_to;
  // The top left corner of copyTo sets the place; the rest of that range is ignored.
  const CellRef at = to_range.start;
  // The list's size at the target, cut at the sheet's last row and column.
  const auto last_row = std::min<std::uint64_t>(at.row + std::uint64_t{block.row_count()} - 1, CellRef::max_row);
  const auto last_col = std::min<std::uint64_t>(at.col + std::uint64_t{block.col_count()} - 1, CellRef::max_col);
  const RangeRef extract(at.row, at.col, static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col));
  // Rows are read from the list while the copy is written, so an overlap could overwrite rows not
  // yet read. The test uses the list's full size, even if few rows matched.
  if (to_sheet == list_sheet_index && extract.intersection(block))
    return Err{EngineError::message("The extract range can't overlap the list range.")};
  const std::uint32_t width = extract.col_count();
  // One header row plus the matches, cut to the rows left on the sheet: four matches give 5.
  const std::uint32_t rows_written = std::min<std::uint64_t>(std::uint64_t{matched} + 1, CellRef::max_row - at.row + 1);
  auto done = edit(s, [&, &to_sheet = to_sheet, &block = block](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(to_sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::uint32_t target = at.row;
    auto write = [&](std::uint32_t row) {
      for (std::uint32_t j = 0; j < width; ++j) {
        const std::uint32_t col = block.start.col + j;
        // The value is copied, not the formula, so the extract doesn't follow later changes of the
        // list.
        Value v = sheet.value(row, col);
        const StyleId style = sheet.style_id(row, col);
        // A blank source cell without a style clears its target, so old contents don't show
        // between the copied values.
        if (v.is_empty() && style == 0) (void)(*sh)->remove_cell(target, at.col + j);
        else (*sh)->set_cell(target, at.col + j, Cell(std::move(v), style));
        c.touch(to_sheet, target, at.col + j);
      }
      ++target;
    };
    write(block.start.row);
    for (std::uint32_t k = 0; k < data_rows && target < at.row + rows_written; ++k)
      if (pass[k]) write(first + k);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  // Counts all matches, even those that didn't fit above the sheet's last row.
  out.set("matched", Json(matched));
  out.set("range", Json(RangeRef(at.row, at.col, at.row + rows_written - 1, extract.end.col).a1()));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::data
