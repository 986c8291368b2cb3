// Reading outside text into fields and entering them as typed input.
#include "engine/clipboard/paste_text.h"

#include <algorithm>
#include <utility>

#include "core/num.h"
#include "engine/edit/edit.h"
#include "engine/edit/entry.h"

namespace quorvane::clipboard {

// Turns outside text into rows of fields and enters them into a sheet as if typed. The splitter is
// a one-pass state machine over quotes, tabs and line feeds. The paste then walks its rows, lets
// the edit layer interpret each field, and gives the HTML cell at the same row and field position
// a chance to turn leftover text into a number. Each written or removed cell is reported to the
// edit context, and the selection is set last.
std::vector<std::vector<std::string>> split_text(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool at_start = true;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes tabs, CR and LF are content, so one field can span several lines.
    if (quoted) {
      if (c != '"') {
        field.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        // Text after the closing quote still joins the field, and at_start stays false, so a later
        // quote is literal: "a"b gives ab.
        quoted = false;
      }
      continue;
    }
    switch (c) {
      case '\r':
        break;
      case '\t':
        row.push_back(std::move(field));
        field.clear();
        at_start = true;
        break;
      case '\n':
        row.push_back(std::move(field));
        field.clear();
        rows.push_back(std::move(row));
        row.clear();
        at_start = true;
        break;
      case '"':
        // A quote opens quoting only as a field's first character; in 5"x it is kept as it stands.
        if (at_start) {
          quoted = true;
          at_start = false;
          break;
        }
        [[fallthrough]];
      default:
        field.push_back(c);
        at_start = false;
        break;
    }
  }
  // Flushes a last line that has no LF. "a\n" gives one row, while "a" followed by a tab gives a
  // row of two fields, the second empty.
  if (!field.empty() || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

void numeric_from_html(Cell& cell, std::string_view field, const HtmlCell* html, Workbook& wb) {
  if (!html || !html->num || cell.formula || !cell.value.is_text()) return;
  const NumFmt code = wb.styles.get(cell.style).num_fmt;
  if (code.text() == "@") return;
  // The HTML cell is found by position alone, so the texts must agree before its number is trusted
  // to belong to this field.
  if (normalized(html->text) != normalized(field)) return;
  const double x = unsigned_zero(*html->num);
  cell.value = Value::number(x);
  // A number format already chosen for the cell wins over the one read from the text.
  if (code.text() != "General") return;
  if (auto format = format_for(field, x))
    cell.style = wb.styles.derive(cell.style, [&](Style& s) { s.num_fmt = NumFmt(*format); });
}

Result<void, EngineError> paste_fields(edit::Ctx& ctx, std::size_t sheet, CellRef anchor,
                                       const std::vector<std::vector<std::string>>& rows,
                                       const std::vector<HtmlRow>& html, std::size_t cols) {
  auto target = ctx.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  edit::CellBudget budget;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::uint64_t row = std::uint64_t{anchor.row} + i;
    if (row > CellRef::max_row) break;
    // Charged before the row is written, with one extra so that a row without fields still counts.
    if (budget.wrote(rows[i].size() + 1)) return Err{edit::budget_stopped()};
    const auto r = static_cast<std::uint32_t>(row);
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const std::uint64_t col = std::uint64_t{anchor.col} + j;
      if (col > CellRef::max_col) break;
      const auto c = static_cast<std::uint32_t>(col);
      const std::string& field = rows[i][j];
      // Three outcomes: an error, a cell to store, or no cell at all, which clears whatever stood
      // there.
      auto typed = edit::input_to_cell(ctx.wb, sheet, r, c, field);
      std::optional<Cell> cell;
      if (typed) {
        cell = std::move(*typed);
      } else {
        // Refused input (a formula that does not parse) is kept as text in the cell's own format.
        cell = Cell(Value::text(field), (*target)->style_id(r, c));
      }
      if (cell) {
        // The HTML may have fewer rows than the text; such fields get a null pointer, which leaves
        // the cell as typed.
        numeric_from_html(*cell, field, i < html.size() ? html[i].at(j) : nullptr, ctx.wb);
        (*target)->set_cell(r, c, std::move(*cell));
      } else {
        (*target)->remove_cell(r, c);
      }
      ctx.touch(sheet, r, c);
    }
  }
  // The width comes from the caller, not from the rows. Both ends are clamped to the grid, and the
  // guard keeps the "- 1" from wrapping.
  if (!rows.empty() && cols > 0) {
    const auto end_row =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{anchor.row} + rows.size() - 1, CellRef::max_row));
    const auto end_col =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{anchor.col} + cols - 1, CellRef::max_col));
    ctx.sel = Selection::range(RangeRef(anchor, CellRef{end_row, end_col}));
  }
  return {};
}

}  // namespace quorvane::clipboard
