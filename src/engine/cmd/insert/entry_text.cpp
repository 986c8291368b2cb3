// The in-cell editor's text of a cell.
#include "engine/cmd/insert/entry_text.h"

#include "core/num.h"
#include "core/typed_input.h"

namespace quorvane::cmd::insert {
namespace {

bool text_format(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb.sheets.size()) return false;
  return wb.styles.get(wb.sheet(sheet).style_id(row, col)).num_fmt.text() == "@";
}

// Whether typing `text` stores anything but that same text. Every entry led by "=", "+" or "-"
// takes the apostrophe: some of them read as formulas, and "'" keeps all of them text.
bool needs_apostrophe(const Workbook& wb, std::string_view text) {
  if (text.empty()) return false;
  const char first = text.front();
  if (first == '=' || first == '+' || first == '-' || first == '\'') return true;
  const Parsed parsed = parse_input(text, wb.date_system);
  return !parsed.value.is_text() || parsed.value.as_text() != text;
}

}  // namespace

std::string text_entry(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                       std::string_view text) {
  if (text_format(wb, sheet, row, col) || !needs_apostrophe(wb, text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 1);
  out += '\'';
  out += text;
  return out;
}

std::string entry_text(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb.sheets.size()) return {};
  const Cell* cell = wb.sheet(sheet).cell(row, col);
  if (!cell) return {};
  if (cell->formula) return "=" + cell->formula->text();
  const Value& v = cell->value;
  if (v.is_number()) return shortest_text(v.as_number());
  if (v.is_text()) return text_entry(wb, sheet, row, col, v.as_text());
  return cell->input_text();
}

}  // namespace quorvane::cmd::insert
