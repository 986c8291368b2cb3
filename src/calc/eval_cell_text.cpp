// CELL and TEXT.
#include "calc/eval_cell_text.h"

#include <algorithm>
#include <cmath>

#include "calc/eval_ops.h"
#include "calc/evaluator.h"
#include "core/text.h"
#include "numfmt/format.h"

namespace quorvane::calc {

// Answers CELL's questions about one cell and formats values for TEXT. cell_info lowercases the
// query word, settles on a target (the formula's own cell, or the first cell of a reference
// argument) and picks the answer by that word. For a format query it hands the cell's
// number-format code to cell_format_code, which takes its digit from decimals.
int decimals(std::string_view code) {
  const auto dot = code.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (std::size_t i = dot + 1; i < code.size() && code[i] == '0'; ++i) ++n;
  return n;
}

// The order of the tests decides codes that match several: "$#,##0.00" holds both "$" and "," and
// gives "C2", and "yyyy-mm-dd hh:mm" gives "D1" before the hour is looked at.
std::string cell_format_code(std::string_view code) {
  const std::string low = ascii_lower(code);
  const std::string d = std::to_string(decimals(low));
  auto has = [&](char c) { return low.find(c) != std::string::npos; };
  if (low == "general") return "G";
  if (has('%')) return "P" + d;
  if (has('e') && has('0')) return "S" + d;
  if (has('$')) return "C" + d;
  if (has('y') || has('d')) return "D1";
  if (has('h')) return "D9";
  if (has(',')) return "," + d;
  return "F" + d;
}

Ev Evaluator::cell_info(ExprList args) {
  if (args.empty()) return Ev::error(CellError::Value);
  auto info = one_value(args[0]).scalar().to_text();
  if (!info) return Ev::error(info.error());
  const std::string kind = ascii_lower(*info);
  std::size_t s = sheet;
  std::uint32_t r = row, c = col;
  if (args.size() >= 2) {
    // Evaluated as a reference, not a value, because the position is what counts; B2:D9 reports on
    // B2.
    Ev target = eval(args[1]);
    if (!target.is_ref()) return Ev::error(CellError::Value);
    if (target.areas().empty()) return Ev::error(CellError::Ref);
    const Area& a = target.areas()[0];
    s = a.sheet, r = a.first_row, c = a.first_col;
  }
  const Workbook& wb = host.workbook();
  // Stays null when the index is past the workbook's sheets, so the queries below that use it
  // carry their own fallback.
  const Sheet* sh = s < wb.sheets.size() ? wb.sheets[s].get() : nullptr;
  if (kind == "row") return Value::number(double(r) + 1);
  if (kind == "col") return Value::number(double(c) + 1);
  if (kind == "address") return Value::text("$" + col_to_letters(c) + "$" + std::to_string(r + 1));
  if (kind == "contents") return read_cell(s, r, c);
  if (kind == "type") {
    Value v = read_cell(s, r, c);
    // Numbers, booleans and errors all report "v".
    return Value::text(v.is_empty() ? "b" : v.is_text() ? "l" : "v");
  }
  if (kind == "width") {
    if (!sh) return Value::number(8);
    // The width in characters as the column header shows it (digits of 7 pixels after 5 pixels
    // of padding, to hundredths; a column up to 12 pixels wide in twelfths), cut to a whole
    // number: the default 64 pixels are 8.43 characters, so 8.
    const double px = std::max(0.0, double(sh->col_width(c)));
    // The two scales meet at one character: 12 pixels give 1 and 13 give 1.14, while 11 give 0.92,
    // which is cut to 0.
    const double chars = px <= 12 ? px / 12 : std::trunc((px - 5) / 7 * 100 + 0.5) / 100;
    return Value::number(std::trunc(chars));
  }
  if (kind == "format") {
    if (!sh) return Value::text(cell_format_code(""));
    return Value::text(cell_format_code(wb.styles.get(sh->style_id(r, c)).num_fmt.text()));
  }
  if (kind == "protect") {
    if (!sh) return Value::number(0);
    return Value::number(wb.styles.get(sh->style_id(r, c)).protection.locked ? 1 : 0);
  }
  if (kind == "sheetname") return Value::text(sh ? sh->name : std::string());
  if (kind == "filename" || kind == "prefix") return Value::text("");
  if (kind == "color" || kind == "parentheses") return Value::number(0);
  return Ev::error(CellError::Value);
}

Ev Evaluator::text(ExprList args) {
  if (args.size() != 2) return Ev::error(CellError::Value);
  Value v = one_value(args[0]);
  Value f = one_value(args[1]);
  const DateSystem sys = date_system();
  return zip2(v, f, [sys](const Value& x, const Value& fmt) {
    // An error in the value wins over one in the format.
    if (x.is_error()) return x;
    auto code = fmt.to_text();
    if (!code) return Value::error(code.error());
    auto out = text_function(x, *code, sys);
    if (!out) return Value::error(out.error());
    return Value::text(std::move(*out));
  });
}

}  // namespace quorvane::calc
