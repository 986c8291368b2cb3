// The roads every structural edit takes through the register of what names cells.
#include "engine/structure/carry.h"

#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/edit/edit.h"
#include "engine/tables/table_columns.h"
#include "engine/tables/table_copy.h"
#include "formula/adjust.h"
#include "formula/table_adjust.h"

namespace quorvane::structure {
namespace {

// Markup kept from the file that the edit left naming cells it deleted is dropped rather than
// pointed at other cells; the caller hears which.
void tell(edit::Ctx& c, std::string_view sheet, const std::vector<std::string>& dropped) {
  for (const std::string& name : dropped)
    c.told.push_back("sheet '" + std::string(sheet) + "': the file's " + name +
                     " markup named cells the edit deleted and was dropped");
}

void follow_all(Carry& carry) {
  for (const Entry& e : entries())
    if (e.follow) e.follow(carry);
}

// A cells edit of the named sheet as every sheet's formula texts see it.
Carry cells_carry(edit::Ctx& c, std::string_view sheet, const Edit& edit, bool own_moved) {
  Carry carry{.c = c, .kind = kind_of(edit)};
  carry.edited = std::string(sheet);
  carry.edit = edit;
  carry.own_moved = own_moved;
  carry.map = [edited = std::string(sheet), &edit](Expr e, std::string_view host) {
    return adjust(std::move(e), host, edited, edit);
  };
  return carry;
}

}  // namespace

Result<void, EngineError> refuse_cells_edit(const Workbook& wb, std::size_t sheet, const Edit& edit) {
  for (const Entry& e : entries())
    if (e.refuse)
      if (auto refused = e.refuse(wb, sheet, edit)) return Err{std::move(*refused)};
  return {};
}

namespace {

// Table columns deleted or renamed: each formula text through `f` with the table its references
// without a table name belong to, the one holding its cell; texts with no cell (names, chart
// series) belong to none. `touches` says whether `f` may change a tree.
void through_own_tables(Carry& carry, OwnTableMap f, std::function<bool(const Expr&, std::string_view)> touches) {
  Workbook& wb = carry.c.wb;
  const auto own_table = [&wb](std::string_view host, CellRef at) -> std::string_view {
    const auto i = wb.sheet_index(host);
    const Table* t = i ? tables::table_holding(wb.sheet(*i), at) : nullptr;
    return t ? std::string_view(t->name) : std::string_view();
  };
  carry.own_map = std::move(f);
  const OwnTableMap& own = carry.own_map;
  carry.cell_touches = [own_table, touches](const Expr& tree, std::string_view host, CellRef at) {
    if (touches(tree, {})) return true;
    return has_unnamed_table_ref(tree) && touches(tree, own_table(host, at));
  };
  carry.cell_map = [own_table, &own](Expr e, std::string_view host, CellRef at) { return own(std::move(e), own_table(host, at)); };
  carry.map = [&own](Expr e, std::string_view) { return own(std::move(e), {}); };
  carry.name_map = [&own](Expr e, const DefinedName&) { return own(std::move(e), {}); };
}

// The columns lost (`losses`, not yet marked nor sorted) set on the carry, every text through
// their loss: references to them become "#REF!".
void lose_columns(Carry& carry, std::vector<TableColumnLoss> losses) {
  tables::mark_bare_names(carry.c.wb, losses);
  // Each reference finds its table's loss at once among the thousands a deleted sheet takes.
  sort_table_losses(losses);
  carry.losses = std::move(losses);
  const std::span<const TableColumnLoss> lost = carry.losses;
  through_own_tables(
      carry, [lost](Expr e, std::string_view own) { return drop_lost_columns(std::move(e), lost, own); },
      [lost](const Expr& tree, std::string_view own) { return names_lost_columns(tree, lost, own); });
}

// A block of cells moved on its sheet (cells already at their new places, tables not yet moved):
// formulas taken out of a table that stays keep reading it (a column moved out of its table).
void name_cells_leaving_tables(edit::Ctx& c, std::size_t sheet, Sheet& sh, const Edit& edit) {
  const auto* move = std::get_if<Edit::MoveBlock>(&edit.v);
  if (!move || sh.tables.empty()) return;
  const RangeRef& from = move->source;
  const std::int64_t dr = std::int64_t(move->dest.row) - from.start.row;
  const std::int64_t dc = std::int64_t(move->dest.col) - from.start.col;
  std::vector<std::pair<CellRef, FormulaHandle>> named;
  for (const Table& t : sh.tables) {
    const auto part = t.range.intersection(from);
    // A table inside the block moves with it.
    if (!part || from.contains(t.range)) continue;
    const auto first = part->start.offset(dr, dc), last = part->end.offset(dr, dc);
    if (!first || !last) continue;
    sh.cells.for_each_in(RangeRef(*first, *last), [&](CellRef at, const Cell& cell) {
      if (!cell.formula || t.range.contains(at)) return;
      if (FormulaHandle f = tables::with_table_named(*cell.formula, t.name)) named.emplace_back(at, std::move(f));
    });
  }
  for (auto& [at, f] : named)
    if (Cell* cell = sh.cells.get_mut(at.row, at.col)) {
      c.respelled.push_back(f);
      cell->formula = std::move(f);
      c.touch(sheet, at.row, at.col);
    }
}

}  // namespace

void cells_moved(edit::Ctx& c, std::size_t sheet, const Edit& edit) {
  auto target = c.sheet_mut(sheet);
  if (!target) return;
  name_cells_leaving_tables(c, sheet, **target, edit);
  const std::string name = (*target)->name;
  const tables::ColumnsBefore columns(**target);
  {
    Moving moving(**target, edit);
    for (const Entry& e : entries())
      if (e.move) e.move(moving);
    tell(c, name, moving.dropped);
  }
  // The table columns the edit deleted are told apart from those it moved (which take the deleted
  // ones' records) before any text follows, so that the register is walked once, every row seeing
  // the whole edit: the cells' move and the columns lost with them.
  std::vector<TableColumnLoss> losses;
  if (!columns.tables().empty())
    if (auto moved = c.sheet_mut(sheet)) losses = tables::settle_lost_columns(**moved, columns, &edit);
  Carry carry = cells_carry(c, name, edit, true);
  if (!losses.empty()) {
    carry.cells_map = std::move(carry.map);
    lose_columns(carry, std::move(losses));
    // Features that did not move with the cells take the edit and then the loss.
    carry.map = [&carry](Expr e, std::string_view host) {
      return carry.own_map(carry.cells_map(std::move(e), host), {});
    };
  }
  follow_all(carry);
  tell(c, name, carry.dropped);
}

void texts_follow_move(edit::Ctx& c, std::string_view sheet, const Edit& edit) {
  Carry carry = cells_carry(c, sheet, edit, false);
  follow_all(carry);
  tell(c, sheet, carry.dropped);
}

void sheet_renamed(edit::Ctx& c, std::size_t sheet, std::string_view old_name) {
  Carry carry{.c = c, .kind = EditKind::RenameSheet};
  carry.old_name = std::string(old_name);
  carry.new_name = c.wb.sheet(sheet).name;
  carry.map = [&](Expr e, std::string_view) { return quorvane::rename_sheet(std::move(e), carry.old_name, carry.new_name); };
  carry.touches = [&](const Expr& e) { return mentions_sheet(e, carry.old_name); };
  follow_all(carry);
}

void sheet_deleted(edit::Ctx& c, std::string_view deleted, std::span<const std::string> order) {
  Carry carry{.c = c, .kind = EditKind::DeleteSheet};
  carry.old_name = std::string(deleted);
  std::size_t next = 0;
  for (const std::string& name : order)
    carry.places.push_back(iequals_ascii(name, deleted) ? std::nullopt : std::optional<std::size_t>(next++));
  carry.map = [&](Expr e, std::string_view) { return quorvane::delete_sheet(std::move(e), carry.old_name, order); };
  carry.touches = [&](const Expr& e) { return mentions_sheet(e, carry.old_name); };
  follow_all(carry);
  // Kept markup on other sheets that named only the deleted sheet's cells went with them.
  tell(c, deleted, carry.dropped);
}

void sheet_copied(edit::Ctx& c, std::size_t source, std::size_t copy) {
  Copying copying{.c = c, .source = source, .copy = copy};
  copying.source_name = c.wb.sheet(source).name;
  copying.copy_name = c.wb.sheet(copy).name;
  copying.tables = tables::copied_table_names(c.wb, c.wb.sheet(copy));
  for (const Entry& e : entries())
    if (e.copy) e.copy(copying);
}

void sheet_inserted(edit::Ctx& c, std::size_t pos) {
  Carry carry{.c = c, .kind = EditKind::InsertSheet};
  const std::size_t before = c.wb.sheets.size() - 1;
  for (std::size_t i = 0; i < before; ++i) carry.places.push_back(i < pos ? i : i + 1);
  follow_all(carry);
}

void sheet_moved(edit::Ctx& c, std::size_t from, std::size_t to) {
  if (from == to) return;
  Carry carry{.c = c, .kind = EditKind::MoveSheet};
  const std::size_t count = c.wb.sheets.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = i;
    if (i == from) at = to;
    else if (from < to && i > from && i <= to) at = i - 1;
    else if (to < from && i >= to && i < from) at = i + 1;
    carry.places.push_back(at);
  }
  follow_all(carry);
}

void table_renamed(edit::Ctx& c, std::string_view old_name, std::string_view new_name) {
  Carry carry{.c = c, .kind = EditKind::RenameTable};
  carry.old_name = std::string(old_name);
  carry.new_name = std::string(new_name);
  const TableRename renames[] = {{carry.old_name, carry.new_name}};
  carry.map = [&](Expr e, std::string_view) { return rename_tables(std::move(e), renames); };
  carry.touches = [&](const Expr& tree) { return names_renamed_table(tree, renames); };
  follow_all(carry);
}


void table_columns_deleted(edit::Ctx& c, std::vector<TableColumnLoss> losses) {
  if (losses.empty()) return;
  Carry carry{.c = c, .kind = EditKind::DeleteTableColumn};
  lose_columns(carry, std::move(losses));
  follow_all(carry);
}

void table_columns_renamed(edit::Ctx& c, std::vector<TableColumnRename> renames) {
  if (renames.empty()) return;
  Carry carry{.c = c, .kind = EditKind::RenameTableColumn};
  carry.column_renames = std::move(renames);
  const std::span<const TableColumnRename> renamed = carry.column_renames;
  through_own_tables(
      carry, [renamed](Expr e, std::string_view own) { return rename_columns(std::move(e), renamed, own); },
      [renamed](const Expr& tree, std::string_view own) { return names_renamed_column(tree, renamed, own); });
  follow_all(carry);
}

void table_converted(edit::Ctx& c, const CellMap& cells, const CellTest& touches, const HostedMap& features,
                     const NameMap& names) {
  Carry carry{.c = c, .kind = EditKind::ConvertTable};
  carry.cell_map = cells;
  carry.cell_touches = touches;
  carry.map = features;
  carry.name_map = names;
  follow_all(carry);
}

}  // namespace quorvane::structure
