// Table header upkeep.
#include "engine/edit/table_headers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/display/display.h"
#include "engine/edit/edit.h"

namespace quorvane::tables {
namespace {

// Per table, for one call: lower-cased column names to positions and a counter per base name.
struct NameIndex {
  std::map<std::string, std::size_t> names;
  std::map<std::string, std::uint64_t> counters;
};

bool shows_header(const Table& t) { return t.header_row; }

bool has_non_space(std::string_view s) {
  for (char32_t c : CodePoints(s))
    if (!is_white_space(c)) return true;
  return false;
}

}  // namespace

std::vector<TableColumnRename> sync_headers(edit::Ctx& ctx) {
  Workbook& wb = ctx.wb;
  bool any_table = false;
  for (const auto& s : wb.sheets)
    if (!s->tables.empty()) any_table = true;
  if (!any_table) return {};

  std::set<std::pair<std::size_t, CellRef>> cells;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    for (const Table& t : wb.sheet(si).tables) {
      if (!shows_header(t)) continue;
      const RangeRef header(t.range.start.row, t.range.start.col, t.range.start.row, t.range.end.col);
      if (ctx.full_recalc) {
        for (std::uint32_t c = header.start.col; c <= header.end.col; ++c) cells.insert({si, CellRef{header.start.row, c}});
      } else {
        for (const ChangedCell& ch : ctx.changed)
          if (ch.sheet == si && header.contains(ch.cell)) cells.insert({si, ch.cell});
        for (const ChangedArea& a : ctx.changed_areas) {
          if (a.sheet != si) continue;
          if (auto common = a.range.intersection(header))
            for (std::uint32_t c = common->start.col; c <= common->end.col; ++c) cells.insert({si, CellRef{header.start.row, c}});
        }
      }
    }
  }

  std::vector<TableColumnRename> renames;
  std::map<std::pair<std::size_t, std::size_t>, NameIndex> indexes;
  for (const auto& [si, at] : cells) {
    const Sheet& sheet = wb.sheet(si);
    std::size_t ti = 0;
    for (; ti < sheet.tables.size(); ++ti) {
      const Table& t = sheet.tables[ti];
      if (shows_header(t) && t.range.start.row == at.row && t.range.start.col <= at.col && at.col <= t.range.end.col) break;
    }
    if (ti == sheet.tables.size()) continue;
    const Table& table = sheet.tables[ti];
    const std::size_t pos = at.col - table.range.start.col;
    if (pos >= table.columns.size()) continue;

    const Cell* cell = sheet.cell(at.row, at.col);
    const Value value = sheet.value(at.row, at.col);
    std::string header;
    if (value.is_text()) {
      header = value.as_text();
    } else if (sheet.view.show_formulas && cell && cell->formula &&
               !display::formula_hidden(wb, sheet, at.row, at.col)) {
      header = "=" + cell->formula->text();
    } else {
      header = display::value_text(wb, sheet, at.row, at.col);
    }
    const bool plain_text = value.is_text() && !(cell && cell->formula);
    const std::string old_name = table.columns[pos].name;
    if (plain_text && header == old_name) continue;

    auto [it, fresh] = indexes.try_emplace({si, ti});
    NameIndex& index = it->second;
    if (fresh)
      for (std::size_t i = 0; i < table.columns.size(); ++i) index.names[to_lower_full(table.columns[i].name)] = i;
    const std::string old_key = to_lower_full(old_name);
    if (auto f = index.names.find(old_key); f != index.names.end() && f->second == pos) index.names.erase(f);

    const std::string base = has_non_space(header) ? header : "Column" + std::to_string(pos + 1);
    const std::string base_key = to_lower_full(base);
    std::string name = base;
    while (index.names.contains(to_lower_full(name))) {
      auto [counter, inserted] = index.counters.try_emplace(base_key, 2);
      name = base + std::to_string(counter->second++);
    }
    index.names[to_lower_full(name)] = pos;

    auto sheet_w = ctx.sheet_mut(si);
    if (!sheet_w) continue;
    Sheet& target = **sheet_w;
    target.tables[ti].columns[pos].name = name;
    if (!(name == header && plain_text)) {
      ctx.lines_only.reset();  // a header cell changed beside the moved lines
      const StyleId style = target.style_id(at.row, at.col);
      target.set_cell(at.row, at.col, Cell(Value::text(name), style));
    }
    // A name that changed only its letter case names the same column to every formula.
    if (!iequals_ascii(old_name, name)) renames.push_back(TableColumnRename{target.tables[ti].name, old_name, name});
  }
  if (renames.empty()) return renames;
  ctx.lines_only.reset();
  // What a reference to a column computes may change with its name (one naming a column that was
  // not there until now).
  ctx.full_recalc = true;
  return renames;
}

}  // namespace quorvane::tables
