// The register's rows for formula texts and names: cell formulas, defined names, a table's
// calculated columns, chart series, sparkline sources, slicers' tables, chart sheets kept as read,
// and what a copied sheet keeps of them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/pivot/chart_links.h"
#include "engine/pivot/write.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"
#include "engine/tables/table_columns.h"
#include "engine/tables/table_copy.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "model/sheet_weight.h"

namespace quorvane::structure::entry {
namespace {

// What a change did to an item: nothing, changed it, or took it away.
enum class Keep : std::uint8_t { Same, Changed, Gone };

// Each sheet's list through `change`, skipping the edited sheet of a cells edit when its own
// moved already with nothing left to follow (texts_follow_on); the sheet is taken for writing only
// when something changed.
template <class Item, class Change>
void each_sheet(Carry& c, std::vector<Item> Sheet::*list, bool skip_edited, Change change) {
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if ((now.*list).empty() || (skip_edited && !c.texts_follow_on(now.name))) continue;
    const ExprMap f = [&](Expr e) { return c.map ? c.map(std::move(e), now.name) : e; };
    std::vector<Item> items = now.*list;
    bool changed = false;
    std::erase_if(items, [&](Item& item) {
      // A stopped edit is dropped whole: the items left are passed over.
      if (work::piece()) return false;
      const auto kept = change(item, f, now.name);
      changed |= kept != Keep::Same;
      return kept == Keep::Gone;
    });
    if (!changed) continue;
    if (auto sh = c.c.sheet_mut(i)) (**sh).*list = std::move(items);
  }
}

}  // namespace

void follow_cell_formulas(Carry& c) {
  if (c.cells_edit()) {
    rewrite_cell_formulas(c.c, c.edited, *c.edit);
    // Table columns the edit deleted: the formulas, moved, lose them next (`cell_map`).
    if (!c.cell_map) return;
  } else if (!c.cell_map) {
    if (c.map) remap_cell_formulas(c.c, c.map, c.touches);
    return;
  }
  // Each formula through the map with its own cell.
  std::vector<std::pair<CellRef, FormulaHandle>> found;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    found.clear();
    const Sheet& sh = c.c.wb.sheet(i);
    sh.cells.for_each([&](CellRef at, const Cell& cell) {
      if (!cell.formula || work::piece()) return;
      auto tree = cell.formula->expr_arc();
      if (!tree || (c.cell_touches && !c.cell_touches(*tree, sh.name, at))) return;
      Formula next = Formula::from_expr(c.cell_map(Expr(*tree), sh.name, at));
      if (next.text() == cell.formula->text()) return;
      next.array = cell.formula->array;
      next.legacy = cell.formula->legacy;
      found.emplace_back(at, FormulaHandle::make(std::move(next)));
    });
    if (found.empty()) continue;
    auto target = c.c.sheet_mut(i);
    if (!target) continue;
    // What such a formula computes may change with its text (a span of columns that lost an
    // end): it is recalculated whatever the edit's shortcut.
    // A respelled formula says what it said: it is no change of a locked cell.
    for (auto& [at, f] : found) {
      if (Cell* cell = (*target)->cells.get_mut(at.row, at.col)) {
        c.c.respelled.push_back(f);
        cell->formula = std::move(f);
      }
      c.c.touch(i, at.row, at.col);
    }
  }
}

void copy_cell_formulas(Copying& c) {
  if (c.tables.empty()) return;
  if (auto copy = c.c.sheet_mut(c.copy)) tables::rename_in_cells(**copy, c.tables);
}

void follow_names(Carry& c) {
  if (c.cells_edit()) {
    rewrite_name_formulas(c.c.wb.names, c.edited, *c.edit);
    // Table columns the edit deleted: the formulas, moved, lose them next (`name_map`).
    if (!c.name_map) return;
  }
  for (DefinedName& n : c.c.wb.names) {
    if (c.name_map) {
      if (auto text = remap_name_text(n.formula, [&](Expr e) { return c.name_map(std::move(e), n); }))
        n.formula = std::move(*text);
      continue;
    }
    if (!c.map) continue;
    const ExprMap f = [&](Expr e) { return c.map(std::move(e), no_host); };
    // A rename writes each name's formula in its canonical form.
    auto text = c.kind == EditKind::RenameSheet ? remap_name(n.formula, f) : remap_name_text(n.formula, f);
    if (text) n.formula = std::move(*text);
  }
}

void copy_names(Copying& c) {
  std::vector<DefinedName> scoped;
  const ExprMap rule = [&](Expr e) {
    return rename_tables(quorvane::rename_sheet(std::move(e), c.source_name, c.copy_name), c.tables);
  };
  for (const DefinedName& name : c.c.wb.names) {
    if (name.scope != c.source) continue;
    // Its formula is written anew for the copy: a long one is asked of the budget first.
    if (work::piece(name.formula.size())) return;
    DefinedName dup = name;
    dup.scope = c.copy;
    if (auto text = remap_name(name.formula, rule)) dup.formula = std::move(*text);
    scoped.push_back(std::move(dup));
  }
  std::sort(scoped.begin(), scoped.end(),
            [](const DefinedName& a, const DefinedName& b) { return ascii_lower(a.name) < ascii_lower(b.name); });
  // Grown once: thousands of names pushed one by one would leave the list's room doubled.
  c.c.wb.names.reserve(c.c.wb.names.size() + scoped.size());
  for (DefinedName& name : scoped) c.c.wb.names.push_back(std::move(name));
}

void follow_table_formulas(Carry& c) {
  if (!c.map) return;
  // The edited sheet's tables moved their formulas with their columns (move_tables).
  each_sheet(c, &Sheet::tables, true, [&](Table& t, const ExprMap&, std::string_view host) {
    // A reference without a table name in a table's own formula names that table.
    const ExprMap g = [&](Expr e) { return c.for_table(std::move(e), host, t.name); };
    bool changed = false;
    for (TableColumn& col : t.columns) {
      changed |= remap_optional(col.formula, g);
      if (col.totals == TotalsFn::Custom) changed |= remap_optional(col.totals_label, g);
    }
    return changed ? Keep::Changed : Keep::Same;
  });
}

void copy_tables(Copying& c) {
  // Table names are unique in the workbook: the copy's tables take names of their own.
  if (c.tables.empty()) return;
  if (auto copy = c.c.sheet_mut(c.copy)) tables::rename_copied_tables(**copy, c.tables, c.c.told);
}

void follow_charts(Carry& c) {
  const auto relinked = [&](std::optional<std::string>& link) {
    if (!link) return false;
    auto parts = pivot::parse_chart_link(*link);
    if (!parts) return false;
    if (c.kind == EditKind::RenameSheet && iequals_ascii(parts->first, c.old_name)) {
      link = pivot::chart_link(c.new_name, parts->second);
      return true;
    }
    // Its PivotTable went with the sheet: the chart keeps its last series, as when the PivotTable
    // is deleted.
    if (c.kind == EditKind::DeleteSheet && iequals_ascii(parts->first, c.old_name)) {
      link.reset();
      return true;
    }
    for (const PivotMove& m : c.pivot_moves) {
      if (!pivot::links_to(*link, m.sheet, m.name)) continue;
      if (m.to) {
        link = pivot::chart_link(*m.to, m.renamed.value_or(m.name));
      } else {
        link.reset();
      }
      return true;
    }
    return false;
  };
  each_sheet(c, &Sheet::charts, false, [&](Chart& chart, const ExprMap& f, std::string_view) {
    bool changed = false;
    if (c.map) {
      // Bubble sizes follow too: a series whose values moved but whose sizes stayed would pair
      // each point with another row's size.
      for (Series& s : chart.series) {
        changed |= remap_in_place(s.values, f);
        changed |= remap_optional(s.categories, f);
        changed |= remap_optional(s.name, f);
        changed |= remap_optional(s.bubble_sizes, f);
      }
      changed |= remap_optional(chart.source, f);
      changed |= remap_optional(chart.title_link, f);
      changed |= remap_optional(chart.x_title_link, f);
      changed |= remap_optional(chart.y_title_link, f);
      // The part a chart was read from refers to cells too (its titles, labels and hidden series
      // as well): they follow alike, and the chart stays as read but for the move.
      chart.kept = chart.kept.rewritten([&](ChartInPart& snapshot, std::shared_ptr<const ChartAsRead>& read) {
        if (auto moved = remap_kept(*read, [&](std::string_view t) { return remap_text(t, f); })) {
          snapshot.chart = moved->chart;
          read = std::move(moved);
          changed = true;
        }
        return true;
      });
    }
    changed |= relinked(chart.pivot);
    return changed ? Keep::Changed : Keep::Same;
  });
}

void copy_charts(Copying& c) {
  // What a chart of the copied sheet named of the sheet names the copy, as the copy's formulas
  // read the copy's own cells (its series, titles, source and the part as read); what named a table
  // names the copy's; a PivotChart shows the copy's own PivotTable.
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  Sheet& sh = **copy;
  const ExprMap rule = [&](Expr e) {
    return rename_tables(quorvane::rename_sheet(std::move(e), c.source_name, c.copy_name), c.tables);
  };
  // The copy's PivotTables by name, ASCII letter case ignored.
  std::unordered_set<std::string> pivots;
  for (const PivotTable& p : sh.pivots) pivots.insert(ascii_lower(p.name));
  for (Chart& chart : sh.charts) {
    if (work::piece(item_bytes(chart))) return;
    for (Series& s : chart.series) {
      remap_in_place(s.values, rule);
      remap_optional(s.categories, rule);
      remap_optional(s.name, rule);
      remap_optional(s.bubble_sizes, rule);
    }
    remap_optional(chart.source, rule);
    remap_optional(chart.title_link, rule);
    remap_optional(chart.x_title_link, rule);
    remap_optional(chart.y_title_link, rule);
    chart.kept = chart.kept.rewritten([&](ChartInPart& snapshot, std::shared_ptr<const ChartAsRead>& read) {
      if (auto moved = remap_kept(*read, [&](std::string_view t) { return remap_text(t, rule); })) {
        snapshot.chart = moved->chart;
        read = std::move(moved);
      }
      return true;
    });
    if (!chart.pivot) continue;
    auto parts = pivot::parse_chart_link(*chart.pivot);
    if (!parts || !iequals_ascii(parts->first, c.source_name)) continue;
    if (pivots.contains(ascii_lower(parts->second))) chart.pivot = pivot::chart_link(c.copy_name, parts->second);
  }
}

void follow_sparklines(Carry& c) {
  if (!c.map) return;
  each_sheet(c, &Sheet::sparklines, false, [](Sparkline& s, const ExprMap& f, std::string_view) {
    return remap_in_place(s.source, f) ? Keep::Changed : Keep::Same;
  });
}

void copy_sparklines(Copying& c) {
  // A source that named the sheet names the copy, as the copy's formulas read its own cells.
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy || (*copy)->sparklines.empty()) return;
  const ExprMap rule = [&](Expr e) {
    return rename_tables(quorvane::rename_sheet(std::move(e), c.source_name, c.copy_name), c.tables);
  };
  for (Sparkline& s : (*copy)->sparklines) {
    // Its source is written anew when it names the sheet: a long one is asked of the budget first.
    if (work::piece(s.source.size())) return;
    remap_in_place(s.source, rule);
  }
}

void follow_slicers(Carry& c) {
  // Table columns went with a table edit or with the cells of a cells edit.
  const bool losing = !c.losses.empty();
  if (!losing && c.kind != EditKind::RenameTable && c.kind != EditKind::RenameTableColumn) return;
  each_sheet(c, &Sheet::slicers, false, [&](Slicer& s, const ExprMap&, std::string_view) {
    if (losing) return tables::column_lost(c.losses, s.table, s.column) ? Keep::Gone : Keep::Same;
    if (c.kind == EditKind::RenameTableColumn) {
      for (const TableColumnRename& r : c.column_renames)
        if (iequals_ascii(s.table, r.table) && iequals_ascii(s.column, r.old_name)) {
          s.column = r.new_name;
          return Keep::Changed;
        }
      return Keep::Same;
    }
    if (!iequals_ascii(s.table, c.old_name)) return Keep::Same;
    s.table = c.new_name;
    return Keep::Changed;
  });
}

void copy_slicers(Copying& c) {
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  for (Slicer& s : (*copy)->slicers) {
    if (work::piece()) return;
    if (const TableRename* r = find_table_rename(c.tables, s.table)) s.table = r->second;
  }
}

void follow_chartsheets(Carry& c) {
  if (!c.map) return;
  for (auto& kept : c.c.wb.chartsheets) {
    const ExprMap f = [&](Expr e) { return c.map(std::move(e), kept->name); };
    if (auto moved = chart::remap_chartsheet(*kept, [&](std::string_view t) { return remap_text(t, f); }))
      kept = std::move(moved);
  }
}

}  // namespace quorvane::structure::entry
