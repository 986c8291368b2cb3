// Tables of a copied sheet: names of their own, and what on the copy named them.
#include "engine/tables/table_copy.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "core/text.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::tables {
namespace {

// The table-name rule of making and renaming tables: not empty, no space, no leading digit, and
// not one cell's address.
bool usable_table_name(std::string_view name) {
  return !name.empty() && name.find(' ') == std::string_view::npos && !(name.front() >= '0' && name.front() <= '9') &&
         !CellRef::parse(name).has_value();
}

bool name_taken(const Workbook& wb, std::string_view name, std::span<const std::string> taken) {
  if (wb.table(name)) return true;
  const auto same = [&](std::string_view other) { return iequals_ascii(other, name); };
  return std::any_of(wb.names.begin(), wb.names.end(), [&](const DefinedName& n) { return same(n.name); }) ||
         std::any_of(taken.begin(), taken.end(), same);
}

// The text through the renames; none when it does not parse or names no renamed table.
std::optional<std::string> renamed_text(std::string_view text, std::span<const TableRename> renames) {
  auto tree = parse(text);
  if (!tree || !names_renamed_table(*tree, renames)) return std::nullopt;
  return print(rename_tables(std::move(*tree), renames));
}

const TableRename* rename_for(std::span<const TableRename> renames, std::string_view table) {
  for (const TableRename& r : renames)
    if (iequals_ascii(r.first, table)) return &r;
  return nullptr;
}

}  // namespace

std::string copied_table_name(const Workbook& wb, std::string_view name, std::span<const std::string> taken) {
  const std::string base(name);
  bool cell_like = false;
  for (std::uint64_t k = 2;; ++k) {
    // Once a numbered name reads as a cell, every other would too: the number goes after "_".
    std::string candidate = base + (cell_like ? "_" : "") + std::to_string(k);
    if (!cell_like && !usable_table_name(candidate) && CellRef::parse(candidate)) {
      cell_like = true;
      k = 1;
      continue;
    }
    if (!name_taken(wb, candidate, taken)) return candidate;
  }
}

std::vector<TableRename> copied_table_names(const Workbook& wb, const Sheet& copy) {
  std::vector<TableRename> renames;
  std::vector<std::string> given;
  for (const Table& t : copy.tables) {
    given.push_back(copied_table_name(wb, t.name, given));
    renames.emplace_back(t.name, given.back());
  }
  return renames;
}

void rename_copied_tables(Sheet& copy, std::span<const TableRename> renames, std::vector<std::string>& told) {
  for (Table& t : copy.tables) {
    const TableRename* r = rename_for(renames, t.name);
    if (!r) continue;
    // A query fills one table from its connection: a second table on it would be refreshed too.
    if (t.query.query) {
      t.query.query.reset();
      told.push_back("sheet '" + copy.name + "': table '" + r->second + "' was copied without the query of '" + t.name +
                     "' that fills it");
    }
    // A copy is a table of its own under its own name: its part is written from the model, over
    // the source's part as read, so it keeps the look and sort the file gave the source.
    t.name = r->second;
    for (TableColumn& col : t.columns) {
      if (col.formula)
        if (auto text = renamed_text(*col.formula, renames)) col.formula = std::move(*text);
      if (col.totals == TotalsFn::Custom && col.totals_label)
        if (auto text = renamed_text(*col.totals_label, renames)) col.totals_label = std::move(*text);
    }
  }
}

void rename_in_cells(Sheet& sheet, std::span<const TableRename> renames) {
  if (renames.empty()) return;
  std::vector<std::pair<CellRef, FormulaHandle>> found;
  sheet.cells.for_each([&](CellRef at, const Cell& cell) {
    if (!cell.formula) return;
    const Formula& f = *cell.formula;
    // Table names stand in no relative place: the shape's own tree answers for its copies.
    const std::shared_ptr<const Expr> tree = f.shape_tree ? f.shape_tree : f.expr_arc();
    if (!tree || !names_renamed_table(*tree, renames)) return;
    auto own = f.expr();
    if (!own) return;
    Formula next = Formula::from_expr(rename_tables(std::move(*own), renames));
    next.array = f.array;
    next.legacy = f.legacy;
    found.emplace_back(at, FormulaHandle::make(std::move(next)));
  });
  for (auto& [at, formula] : found)
    if (Cell* cell = sheet.cells.get_mut(at.row, at.col)) cell->formula = std::move(formula);
}

}  // namespace quorvane::tables
