// Table header upkeep.
#include "engine/edit/table_headers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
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

  // The header cells to look at, each with the table whose header holds it.
  std::set<std::tuple<std::size_t, CellRef, std::size_t>> cells;
  if (ctx.full_recalc) {
    for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
      const auto& tables = wb.sheet(si).tables;
      for (std::size_t ti = 0; ti < tables.size(); ++ti) {
        const Table& t = tables[ti];
        if (!shows_header(t)) continue;
        for (std::uint32_t c = t.range.start.col; c <= t.range.end.col; ++c)
          cells.insert({si, CellRef{t.range.start.row, c}, ti});
      }
    }
  } else if (!ctx.changed.empty() || !ctx.changed_areas.empty()) {
    // Each sheet's header rows in the order of their cells: tables do not overlap, so a changed
    // cell is found in the one header that starts at or before it in its row.
    struct Header {
      std::uint32_t row, first, last;
      std::size_t table;
      bool operator<(const Header& o) const { return std::tie(row, first) < std::tie(o.row, o.first); }
    };
    std::vector<std::vector<Header>> headers(wb.sheets.size());
    for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
      const auto& tables = wb.sheet(si).tables;
      for (std::size_t ti = 0; ti < tables.size(); ++ti)
        if (const Table& t = tables[ti]; shows_header(t))
          headers[si].push_back(Header{t.range.start.row, t.range.start.col, t.range.end.col, ti});
      std::sort(headers[si].begin(), headers[si].end());
    }
    for (const ChangedCell& ch : ctx.changed) {
      if (ch.sheet >= headers.size() || headers[ch.sheet].empty()) continue;
      const auto& list = headers[ch.sheet];
      auto it = std::upper_bound(list.begin(), list.end(), Header{ch.cell.row, ch.cell.col, 0, 0});
      if (it == list.begin()) continue;
      --it;
      if (it->row == ch.cell.row && it->first <= ch.cell.col && ch.cell.col <= it->last)
        cells.insert({ch.sheet, ch.cell, it->table});
    }
    for (const ChangedArea& a : ctx.changed_areas) {
      if (a.sheet >= headers.size()) continue;
      const auto& list = headers[a.sheet];
      for (auto it = std::lower_bound(list.begin(), list.end(), Header{a.range.start.row, 0, 0, 0});
           it != list.end() && it->row <= a.range.end.row; ++it) {
        const RangeRef header(it->row, it->first, it->row, it->last);
        if (auto common = a.range.intersection(header))
          for (std::uint32_t c = common->start.col; c <= common->end.col; ++c)
            cells.insert({a.sheet, CellRef{it->row, c}, it->table});
      }
    }
  }

  std::vector<TableColumnRename> renames;
  std::map<std::pair<std::size_t, std::size_t>, NameIndex> indexes;
  for (const auto& [si, at, ti] : cells) {
    const Sheet& sheet = wb.sheet(si);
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
