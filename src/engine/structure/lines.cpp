// Inserting whole rows or columns inside a running edit.
#include "engine/structure/lines.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "engine/cmd/sheet/lines.h"
#include "engine/cmd/sheet/shift_features.h"
#include "engine/edit/edit.h"

namespace quorvane::cmd {
namespace {

// Columns inserted inside a table have new column names; their header cells show them, as every
// header cell does, so that the header upkeep after the edit keeps those names.
void label_new_table_columns(Sheet& sheet, const sheet::LineEdit& e) {
  for (const Table& t : sheet.tables) {
    if (!t.header_row || t.range.start.col >= e.at) continue;
    const std::uint32_t row = t.range.start.row;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(e.at) + e.count, std::uint64_t(t.range.end.col) + 1);
    for (std::uint64_t col = e.at; col < end; ++col) {
      const std::size_t pos = col - t.range.start.col;
      const auto c = static_cast<std::uint32_t>(col);
      if (pos >= t.columns.size() || sheet.cell(row, c)) continue;
      sheet.set_cell(row, c, Cell(Value::text(t.columns[pos].name), sheet.style_id(row, c)));
    }
  }
}

}  // namespace

Result<void, EngineError> insert_lines_at(Ctx& c, std::size_t index, Axis axis, std::uint32_t at,
                                          std::uint32_t count) {
  const bool cols = axis == Axis::Column;
  const std::uint32_t last_line = cols ? CellRef::max_col : CellRef::max_row;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  if (auto used = sheet.used_range()) {
    const std::uint32_t last = cols ? used->end.col : used->end.row;
    if (last >= at && std::uint64_t(last) + count > last_line) return Err{sheet::shift_off_sheet()};
  }
  const sheet::LineEdit le{axis, at, count, sheet::LineChange::Insert};
  const std::string name = sheet.name;
  c.skip_protection = true;
  if (cols) {
    sheet.cells.shift_cols(le.at, le.count);
  } else {
    sheet.cells.shift_rows(le.at, le.count);
  }
  sheet::shift_sheet_features(sheet, le);
  if (cols) label_new_table_columns(sheet, le);
  LineMap& entries = cols ? sheet.cols : sheet.rows;
  if (le.at > 0) {
    if (auto before = entries.find(le.at - 1); before != entries.end()) {
      LineInfo copy;
      copy.size = before->second.size;
      copy.style = before->second.style;
      copy.custom = before->second.custom;
      const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(le.at) + le.count - 1, last_line);
      auto hint = entries.lower_bound(le.at);
      for (std::uint64_t line = le.at; line <= end; ++line)
        hint = std::next(entries.insert_or_assign(hint, static_cast<std::uint32_t>(line), copy));
    }
  }
  sheet::rewrite(c, name, le.edit());
  c.full_recalc = true;
  return {};
}

}  // namespace quorvane::cmd
