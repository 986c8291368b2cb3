// Tables of a copied sheet: names of their own, and what on the copy named them.
#include "engine/tables/table_copy.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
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

// The names a copied table may not take, ASCII-lowered: every table's and every defined name's of
// the workbook, and those given to the copy's tables so far.
class TakenNames {
 public:
  explicit TakenNames(const Workbook& wb) {
    for (const auto& sheet : wb.sheets)
      for (const Table& t : sheet->tables) keys_.insert(ascii_lower(t.name));
    for (const DefinedName& n : wb.names) keys_.insert(ascii_lower(n.name));
  }
  bool taken(std::string_view name) const { return keys_.contains(ascii_lower(name)); }
  void take(std::string_view name) { keys_.insert(ascii_lower(name)); }

 private:
  std::unordered_set<std::string> keys_;
};

// The name a copy of the table takes (copied_table_name) against the names counted.
std::string free_copy_name(const TakenNames& names, std::string_view name) {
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
    if (!names.taken(candidate)) return candidate;
  }
}

// The text through the renames; none when it does not parse or names no renamed table.
std::optional<std::string> renamed_text(std::string_view text, std::span<const TableRename> renames) {
  auto tree = parse(text);
  if (!tree || !names_renamed_table(*tree, renames)) return std::nullopt;
  return print(rename_tables(std::move(*tree), renames));
}

}  // namespace

std::string copied_table_name(const Workbook& wb, std::string_view name, std::span<const std::string> taken) {
  TakenNames names(wb);
  for (const std::string& t : taken) names.take(t);
  return free_copy_name(names, name);
}

std::vector<TableRename> copied_table_names(const Workbook& wb, const Sheet& copy) {
  std::vector<TableRename> renames;
  renames.reserve(copy.tables.size());
  TakenNames names(wb);
  for (const Table& t : copy.tables) {
    // A stopped edit is dropped whole: what is left is passed over.
    if (work::piece(t.name.size())) break;
    std::string given = free_copy_name(names, t.name);
    names.take(given);
    renames.emplace_back(t.name, std::move(given));
  }
  sort_table_renames(renames);
  return renames;
}

void rename_copied_tables(Sheet& copy, std::span<const TableRename> renames, std::vector<std::string>& told) {
  for (Table& t : copy.tables) {
    if (work::piece(t.name.size())) return;
    const TableRename* r = find_table_rename(renames, t.name);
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
    if (!cell.formula || work::piece()) return;
    const FormulaView f = *cell.formula;
    // Table names stand in no relative place: the shape's own tree answers for its copies.
    const std::shared_ptr<const Expr> tree = f.shape_tree ? f.shape_tree : f.expr_arc();
    if (!tree || !names_renamed_table(*tree, renames)) return;
    auto own = f.expr();
    if (!own || work::piece(f.text().size())) return;
    Formula next = Formula::from_expr(rename_tables(std::move(*own), renames));
    next.array = f.array;
    next.legacy = f.legacy;
    found.emplace_back(at, FormulaHandle::make(std::move(next)));
  });
  for (auto& [at, formula] : found)
    if (Cell* cell = sheet.cells.get_mut(at.row, at.col)) cell->formula = std::move(formula);
}

}  // namespace quorvane::tables
