// Reference functions: ROW, COLUMN, ROWS, COLUMNS, AREAS, SHEET, SHEETS, ISREF, ISFORMULA,
// FORMULATEXT, INDEX, OFFSET and INDIRECT.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <set>
#include <utility>

#include "calc/eval_ops.h"
#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "calc/refs_r1c1.h"
#include "core/num.h"
#include "core/sheet_name.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "formula/parser.h"

namespace quorvane::calc {

namespace {

std::int64_t trunc_index(double x) { return saturating_cast<std::int64_t>(x); }

// `My Sheet!A1` with the sheet part put in quotes (inner quotes doubled), or none when the text
// has no sheet part, already quotes it or needs no quotes.
std::optional<std::string> quote_sheet_prefix(std::string_view text) {
  const SheetPrefix p = split_sheet_prefix(text);
  if (!p.sheet || p.sheet->empty() || p.sheet->front() == '\'' || !sheet_needs_quotes(*p.sheet)) return std::nullopt;
  std::string out = quote_sheet(*p.sheet);
  out += '!';
  out += p.rest;
  return out;
}

// A row or column index of INDEX from a single value.
Result<std::int64_t, CellError> index_of(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return std::int64_t{0};
    case Value::Kind::Number: return trunc_index(v.as_number());
    case Value::Kind::Bool: return std::int64_t{v.as_bool() ? 1 : 0};
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Text: {
      auto n = parse_numeric(trim(v.as_text()), DateSystem::D1900);
      if (!n) return Err{CellError::Value};
      return trunc_index(n->value);
    }
    case Value::Kind::Array: return index_of(v.as_array().data().empty() ? Value::number(0) : v.as_array().data()[0]);
  }
  return Err{CellError::Value};
}

}  // namespace

RangeRef Evaluator::trim_lines(const Area& a) {
  const bool whole = (a.first_row == 0 && a.last_row == CellRef::max_row) || (a.first_col == 0 && a.last_col == CellRef::max_col);
  if (!whole || !has_sheet(a.sheet)) return a.range();
  auto used = host.used_range(a.sheet);
  if (!used) return RangeRef(a.first_row, a.first_col, a.first_row, a.first_col);
  return RangeRef(a.first_row, a.first_col, std::clamp(used->end.row, a.first_row, a.last_row),
                  std::clamp(used->end.col, a.first_col, a.last_col));
}

Ev Evaluator::row_or_col(ExprList args, bool is_col) {
  if (args.empty() || is_missing(args, 0)) return Value::number(kernel::position_number(is_col ? col : row));
  Ev v = eval(args[0]);
  if (v.is_ref()) {
    if (v.areas().empty()) return Ev::error(CellError::Ref);
    RangeRef r = trim_lines(v.areas().front());
    const std::uint32_t first = is_col ? r.start.col : r.start.row, last = is_col ? r.end.col : r.end.row;
    if (first == last) return Value::number(kernel::position_number(first));
    std::vector<Value> out;
    out.reserve(last - first + 1);
    for (std::uint32_t k = first; k <= last; ++k) out.push_back(Value::number(kernel::position_number(k)));
    return Value::array(is_col ? Array::row(std::move(out)) : Array::column(std::move(out)));
  }
  if (v.is_value() && v.value().is_error()) return v;
  return Ev::error(CellError::Value);
}

Ev Evaluator::rows_or_cols(ExprList args, bool is_col) {
  if (args.size() != 1) return Ev::error(CellError::Value);
  Ev v = eval(args[0]);
  if (v.is_lambda()) return Ev::error(CellError::Value);
  if (v.is_ref()) {
    if (v.areas().size() != 1) return Ev::error(CellError::Ref);
    return Value::number(double(is_col ? v.areas()[0].cols() : v.areas()[0].rows()));
  }
  const Value& x = v.value();
  if (x.is_array()) return Value::number(double(is_col ? x.as_array().cols() : x.as_array().rows()));
  if (x.is_error()) return v;
  return Value::number(1);
}

Ev Evaluator::areas(ExprList args) {
  if (args.empty()) return Ev::error(CellError::Value);
  Ev v = eval(args[0]);
  if (v.is_ref()) return Value::number(double(v.areas().size()));
  if (v.is_value() && v.value().is_error()) return v;
  return Ev::error(CellError::Value);
}

Ev Evaluator::sheet_fn(ExprList args, bool count) {
  if (args.empty()) return Value::number(count ? double(host.workbook().sheets.size()) : double(sheet + 1));
  Ev v = eval(args[0]);
  if (v.is_ref()) {
    if (count) {
      std::set<std::size_t> distinct;
      for (const Area& a : v.areas()) distinct.insert(a.sheet);
      return Value::number(double(distinct.size()));
    }
    if (v.areas().empty()) return Ev::error(CellError::Ref);
    return Value::number(double(v.areas()[0].sheet + 1));
  }
  if (!count && v.is_value() && v.value().is_text()) {
    if (auto i = host.workbook().sheet_index(v.value().as_text())) return Value::number(double(*i + 1));
  }
  // An error given to SHEET is its answer (SHEET(1/0) is #DIV/0!, an undefined name #NAME?).
  if (!count && v.is_value() && v.value().is_error()) return v;
  return Ev::error(CellError::NA);
}

Ev Evaluator::isref(ExprList args) {
  if (args.empty()) return Value::boolean(false);
  return Value::boolean(eval(args[0]).is_ref());
}

Ev Evaluator::formula_info(ExprList args, bool text) {
  if (args.empty()) return Ev::error(CellError::NA);
  Ev v = eval(args[0]);
  if (!v.is_ref() || v.areas().empty()) return Ev::error(CellError::NA);
  const Area& a = v.areas()[0];
  const Cell* cell = has_sheet(a.sheet) ? host.workbook().sheet(a.sheet).cell(a.first_row, a.first_col) : nullptr;
  const bool has_formula = cell && cell->formula;
  if (!text) return Value::boolean(has_formula);
  if (!has_formula) return Ev::error(CellError::NA);
  return Value::text("=" + cell->formula->text());
}

// PHONETIC of one cell: the reading the workbook stored with the cell's text, else the text
// itself; a number, a truth value or an empty cell has no reading (""), and a formula's result
// none to be read (#N/A). Other arguments go to the registry row, which returns their text.
Ev Evaluator::phonetic(ExprList args) {
  if (args.size() != 1) return builtin(Form::Phonetic, args);
  Ev v = eval(args[0]);
  if (!v.is_ref() || v.areas().size() != 1 || v.areas()[0].cells() != 1) return builtin(Form::Phonetic, args);
  const Area& a = v.areas()[0];
  if (!has_sheet(a.sheet)) return Ev::error(CellError::Ref);
  const Value cell = area_value(a);
  if (cell.is_error()) return cell;
  const Cell* stored = host.workbook().sheet(a.sheet).cell(a.first_row, a.first_col);
  if (stored && stored->formula) return Ev::error(CellError::NA);
  if (!cell.is_text()) return Value::text("");
  if (const auto& readings = host.workbook().phonetic_texts) {
    if (auto it = readings->find(cell.as_text()); it != readings->end()) return Value::text(it->second);
  }
  return cell;
}

Ev Evaluator::index(ExprList args) {
  if (args.empty() || args.size() > 4) return Ev::error(CellError::Value);
  // The array argument is computed whole, also in a formula that intersects.
  const bool was_intersecting = std::exchange(intersect, false);
  Ev src = eval(args[0]);
  intersect = was_intersecting;
  std::optional<Value> rv, cv;
  if (is_given(args, 1)) rv = one_value(args[1]);
  if (is_given(args, 2)) cv = one_value(args[2]);
  auto area_n = arg_num(args, 3, 1);
  if (!area_n) return Ev::error(area_n.error());
  const std::int64_t area = trunc_index(*area_n);
  const bool only_row = args.size() == 2;
  if ((rv && rv->is_array()) || (cv && cv->is_array())) {
    Value ra = rv ? *rv : Value::number(0), ca = cv ? *cv : Value::number(0);
    if (!ra.is_array()) ra = Value::array(Array::scalar(ra));
    if (!ca.is_array()) ca = Value::array(Array::scalar(ca));
    const Array &A = ra.as_array(), &B = ca.as_array();
    const std::size_t rows = std::max(A.rows(), B.rows()), cols = std::max(A.cols(), B.cols());
    if (std::uint64_t(rows) * cols > max_array_cells) return Ev::error(CellError::Num);
    std::vector<Value> out;
    out.reserve(rows * cols);
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < cols; ++j) {
        const Value &rx = A.get_broadcast(i, j), &cx = B.get_broadcast(i, j);
        if (rx.is_error()) { out.push_back(rx); continue; }
        if (cx.is_error()) { out.push_back(cx); continue; }
        Value got = deref(index_one(src, index_of(rx), index_of(cx), area, only_row));
        if (got.is_array()) {
          const Array& g = got.as_array();
          got = g.data().size() == 1 ? g.data()[0] : Value::error(CellError::Calc);
        }
        out.push_back(std::move(got));
      }
    auto arr = Array::create(rows, cols, std::move(out));
    return arr ? Value::array(std::move(*arr)) : Value::error(CellError::Value);
  }
  // An error the positions hold is the result before either is judged.
  if (rv && rv->is_error()) return Ev::error(rv->as_error());
  if (cv && cv->is_error()) return Ev::error(cv->as_error());
  const IndexNo ri = rv ? index_of(*rv) : IndexNo(0);
  const IndexNo ci = cv ? index_of(*cv) : IndexNo(0);
  Ev out = index_one(src, ri, ci, area, only_row);
  note_plain_cell(src, out);
  return out;
}

// A cell that INDEX picks out of a large area of plain values is read from the area's array
// shared for the wave, and kept for the read that follows (searching the store for one cell at
// random costs more). Only a cell holding a value is kept: nothing spills onto it, so the
// store's value stands for the rest of the formula.
void Evaluator::note_plain_cell(const Ev& src, const Ev& picked) {
  constexpr std::uint64_t min_area_cells = 64;
  if (!src.is_ref() || src.areas().size() != 1 || !picked.is_ref() || picked.areas().size() != 1) return;
  const Area& from = src.areas()[0];
  const Area& cell = picked.areas()[0];
  if (!cell.is_cell() || from.cells() < min_area_cells || cell.sheet != from.sheet) return;
  const auto plain = host.area(from.sheet, from.range(), AreaNeed::Plain).array();
  if (!plain) return;
  const std::uint64_t at = std::uint64_t(cell.first_row - from.first_row) * from.cols() + (cell.first_col - from.first_col);
  if (at >= plain->data().size() || plain->data()[at].is_empty()) return;
  known_cell = std::pair<Area, Value>(cell, plain->data()[at]);
}

namespace {

// A position of INDEX judged against its extent: an unreadable text (its error), a negative
// number (#VALUE!) or one beyond the extent (#REF!) ends the call.
IndexNo judged(const IndexNo& i, std::int64_t extent) {
  if (!i) return i;
  if (*i < 0) return Err{CellError::Value};
  if (*i > extent) return Err{CellError::Ref};
  return *i;
}

}  // namespace

// The row is read and judged before the column is read: INDEX of a 3×3 range with the row 4
// is #REF! whatever text the column holds ("x"); only a negative number anywhere comes before
// (#VALUE!). A single row turns that round.
Ev Evaluator::index_one(const Ev& src, const IndexNo& row, const IndexNo& col, std::int64_t area_no, bool only_row) {
  if (src.is_lambda()) return Ev::error(CellError::Value);
  std::int64_t rows = 1, cols = 1;
  Area a;
  if (src.is_ref()) {
    const std::size_t k = area_no > 1 ? static_cast<std::size_t>(area_no - 1) : 0;
    if (k >= src.areas().size()) return Ev::error(CellError::Ref);
    a = src.areas()[k];
    rows = a.rows();
    cols = a.cols();
  } else {
    const Value& v = src.value();
    if (v.is_error()) return src;
    // A value has one area only.
    if (area_no > 1) return Ev::error(CellError::Ref);
    if (v.is_array()) {
      rows = static_cast<std::int64_t>(v.as_array().rows());
      cols = static_cast<std::int64_t>(v.as_array().cols());
    }
  }
  // A negative position refuses the call before either is measured against the extent:
  // INDEX of a 5×5 block with the row 6 and the column -1 is #VALUE!, not the row's #REF!.
  if ((row && *row < 0) || (col && *col < 0)) return Ev::error(CellError::Value);
  // A reference of several rows and columns needs both positions: with a row alone it is #REF!,
  // after a row that is unreadable or negative has answered (#VALUE!).
  if (only_row && src.is_ref() && rows > 1 && cols > 1) {
    if (!row) return Ev::error(row.error());
    return Ev::error(*row < 0 ? CellError::Value : CellError::Ref);
  }
  // INDEX(row, n) with two arguments picks the n-th cell of a one-row area or array.
  const bool along_row = only_row && rows == 1 && (src.is_ref() || src.value().is_array());
  // Over a single row the column is judged first: INDEX(A1:C1,2,-1) refuses the negative column
  // with #VALUE! before the row past the end is looked at.
  const bool column_first = !along_row && rows == 1;
  IndexNo c = column_first ? judged(col, cols) : IndexNo(0);
  if (!c) return Ev::error(c.error());
  auto r = judged(row, along_row ? cols : rows);
  if (!r) return Ev::error(r.error());
  if (!along_row && !column_first) c = judged(col, cols);
  if (!c) return Ev::error(c.error());
  if (along_row) {
    if (src.is_ref()) {
      if (*r > 0) a.first_col = a.last_col = a.first_col + static_cast<std::uint32_t>(*r - 1);
      return Ev::ref(a);
    }
    if (*r == 0) return src;
    return src.value().as_array().at(0, static_cast<std::size_t>(*r - 1));
  }
  if (src.is_ref()) {
    if (*r > 0) a.first_row = a.last_row = a.first_row + static_cast<std::uint32_t>(*r - 1);
    if (*c > 0) a.first_col = a.last_col = a.first_col + static_cast<std::uint32_t>(*c - 1);
    return Ev::ref(a);
  }
  const Value& v = src.value();
  if (!v.is_array()) return src;
  const Array& arr = v.as_array();
  const std::int64_t R = rows, C = cols, ri = *r, ci = *c;
  if (ri == 0 && ci == 0) return src;
  if (ci == 0) {
    std::vector<Value> line(arr.data().begin() + (ri - 1) * C, arr.data().begin() + ri * C);
    return Value::array(Array::row(std::move(line)));
  }
  if (ri == 0) {
    std::vector<Value> line;
    line.reserve(static_cast<std::size_t>(R));
    for (std::int64_t i = 0; i < R; ++i) line.push_back(arr.at(std::size_t(i), std::size_t(ci - 1)));
    return Value::array(Array::column(std::move(line)));
  }
  return arr.at(std::size_t(ri - 1), std::size_t(ci - 1));
}

Ev Evaluator::offset(ExprList args) {
  host.note_volatile();
  if (args.size() < 3 || args.size() > 5) return Ev::error(CellError::Value);
  Ev base = eval(args[0]);
  if (base.is_value() && base.value().is_error()) return base;
  if (!base.is_ref() || base.areas().size() != 1) return Ev::error(CellError::Value);
  const Area a = base.areas()[0];
  auto dr = arg_num(args, 1, 0);
  if (!dr) return Ev::error(dr.error());
  auto dc = arg_num(args, 2, 0);
  if (!dc) return Ev::error(dc.error());
  auto h = arg_num(args, 3, a.rows());
  if (!h) return Ev::error(h.error());
  auto w = arg_num(args, 4, a.cols());
  if (!w) return Ev::error(w.error());
  // A height or width between -1 and 1 (but not 0) still spans one line.
  const auto extent = [](double x) { return x != 0 && std::fabs(x) < 1 ? std::int64_t{x < 0 ? -1 : 1} : trunc_index(x); };
  const std::int64_t rows = trunc_index(*dr), cols = trunc_index(*dc), height = extent(*h), width = extent(*w);
  if (height == 0 || width == 0) return Ev::error(CellError::Ref);
  // Saturated values stay far from overflow in 128 bits.
  const __int128 top = __int128(a.first_row) + rows, left = __int128(a.first_col) + cols;
  __int128 r1 = top, r2 = top + height - 1, c1 = left, c2 = left + width - 1;
  if (height < 0) r1 = top + height + 1, r2 = top;
  if (width < 0) c1 = left + width + 1, c2 = left;
  if (r1 < 0 || c1 < 0 || r2 > CellRef::max_row || c2 > CellRef::max_col) return Ev::error(CellError::Ref);
  return Ev::ref(Area{std::uint32_t(r1), std::uint32_t(c1), std::uint32_t(r2), std::uint32_t(c2), a.sheet});
}

Ev Evaluator::indirect(ExprList args) {
  if (args.empty() || args.size() > 2) {
    host.note_volatile();
    return Ev::error(CellError::Value);
  }
  return indirect_of(one_value(args[0]), args);
}

Ev Evaluator::indirect_of(const Value& text_value, ExprList args) {
  host.note_volatile();
  auto ref_text = text_value.scalar().to_text();
  if (!ref_text) return Ev::error(ref_text.error());
  bool a1 = true;
  if (is_given(args, 1)) {
    auto b = one_value(args[1]).scalar().to_bool();
    if (b && !*b) a1 = false;
  }
  std::string text = *ref_text;
  if (!a1) {
    if (auto conv = r1c1_to_a1(text, row, col)) text = std::move(*conv);
  }
  auto tree = parse_syntax(text, false);
  const auto is_reference = [](const auto& t) {
    if (!t) return false;
    const auto k = t->kind();
    return k == Expr::Kind::Ref || k == Expr::Kind::Name || k == Expr::Kind::StructRef;
  };
  if (!is_reference(tree)) {
    // Reference texts built by formulas often leave out the quotes a sheet name such as 1月
    // needs in a formula; INDIRECT still reads them.
    if (auto quoted = quote_sheet_prefix(text)) tree = parse_syntax(*quoted, false);
  }
  if (!is_reference(tree)) return Ev::error(CellError::Ref);
  Unmoved unmoved(*this);  // a reference text names its cells as written
  Ev out = eval(*tree);
  if (!out.is_ref()) return Ev::error(CellError::Ref);
  return out;
}

}  // namespace quorvane::calc
