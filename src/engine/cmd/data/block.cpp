// The block a data command works on, the header guess and column parameters.
#include "engine/cmd/data/block.h"

#include <string>

#include "core/text.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

// Decides which cells a data command works on and whether their first row is a header. data_range
// takes a given range as it stands and otherwise leaves the choice to default_block, which tries
// the table, the selection and the current region in that order. guess_header takes a block as
// input and asks a table before it compares cells.
bool bold(const StyleTable& styles, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return styles.get(sheet.style_id(row, col)).font.bold;
}

// A table's block: without its total row while a data row (or, without a header, any row) remains.
RangeRef table_block(const Table& t) {
  RangeRef out = t.range;
  if (t.totals_row && out.end.row > out.start.row) {
    // A1:C3 with header and total row becomes A1:C2. A1:C2 stays whole, as dropping its total row
    // would leave the header alone.
    const std::uint32_t last = out.end.row - 1;
    if (last >= out.start.row + (t.header_row ? 1u : 0u)) out.end.row = last;
  }
  return out;
}

}  // namespace

Result<RangeRef, EngineError> data_range(const Session& s, const Params& p) {
  if (auto given = p.range("range")) return *given;
  return default_block(s);
}

Result<RangeRef, EngineError> default_block(const Session& s) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const CellRef active = doc.selection.active;
  if (const Table* t = sheet.table_at(active.row, active.col)) return table_block(*t);

  if (!doc.selection.ranges.empty()) {
    const RangeRef last = doc.selection.ranges.back();
    if (last.cell_count() > 1) {
      const auto used = sheet.used_range();
      // On a sheet with nothing in use the large selection shrinks to the active cell.
      if (!used) return RangeRef::cell(active);
      if (auto cut = last.intersection(*used)) return *cut;
      // A selection wholly outside the used cells is kept uncut.
      return last;
    }
  }
  return selection::current_region(sheet, active.row, active.col);
}

bool guess_header(const StyleTable& styles, const Sheet& sheet, const RangeRef& block) {
  if (const Table* t = sheet.table_at(block.start.row, block.start.col)) return t->header_row;
  // A single row has nothing below it to compare with.
  if (block.start.row == block.end.row) return false;
  const std::uint32_t r = block.start.row;
  for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) {
    // One column is enough: a change in bold, or text above a filled cell that isn't text. A blank
    // cell below proves nothing.
    if (bold(styles, sheet, r, col) != bold(styles, sheet, r + 1, col)) return true;
    const Value* top = sheet.value_ref(r, col);
    const Value* below = sheet.value_ref(r + 1, col);
    if (top && top->is_text() && below && !below->is_empty() && !below->is_text()) return true;
  }
  return false;
}

}  // namespace quorvane::cmd::data
