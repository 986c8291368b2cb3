// The roads every structural edit takes through the register of what names cells.
#include "engine/structure/carry.h"

#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/edit/edit.h"
#include "formula/adjust.h"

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

void cells_moved(edit::Ctx& c, std::size_t sheet, const Edit& edit) {
  auto target = c.sheet_mut(sheet);
  if (!target) return;
  const std::string name = (*target)->name;
  std::vector<std::pair<std::string, std::string>> columns_gone;
  {
    Moving moving(**target, edit);
    for (const Entry& e : entries())
      if (e.move) e.move(moving);
    tell(c, name, moving.dropped);
    columns_gone = std::move(moving.columns_gone);
  }
  Carry carry = cells_carry(c, name, edit, true);
  follow_all(carry);
  tell(c, name, carry.dropped);
  for (const auto& [table, column] : columns_gone) table_column_deleted(c, table, column, {});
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
  carry.map = [&](Expr e, std::string_view) { return quorvane::delete_sheet(std::move(e), carry.old_name, order); };
  carry.touches = [&](const Expr& e) { return mentions_sheet(e, carry.old_name); };
  follow_all(carry);
}

void sheet_copied(edit::Ctx& c, std::size_t source, std::size_t copy) {
  Copying copying{.c = c, .source = source, .copy = copy};
  copying.source_name = c.wb.sheet(source).name;
  copying.copy_name = c.wb.sheet(copy).name;
  for (const Entry& e : entries())
    if (e.copy) e.copy(copying);
}

void table_renamed(edit::Ctx& c, std::string_view old_name, std::string_view new_name) {
  Carry carry{.c = c, .kind = EditKind::RenameTable};
  carry.old_name = std::string(old_name);
  carry.new_name = std::string(new_name);
  const auto rule = [&](Expr tree) {
    return std::move(tree).map([&](Expr e) -> Expr {
      if (auto* n = e.as_mut<Expr::Name>()) {
        if (iequals_ascii(n->name, carry.old_name)) n->name = carry.new_name;
      } else if (const auto* sr = std::get_if<Expr::StructRef>(&e.node())) {
        if (iequals_ascii(sr->ref->table, carry.old_name)) {
          StructRef renamed = *sr->ref;
          renamed.table = carry.new_name;
          return Expr::struct_ref(std::move(renamed));
        }
      }
      return e;
    });
  };
  carry.map = [&](Expr e, std::string_view) { return rule(std::move(e)); };
  carry.touches = [&](const Expr& tree) {
    bool found = false;
    tree.walk([&](const Expr& e) {
      if (found) return;
      if (const auto* n = e.as<Expr::Name>())
        found = iequals_ascii(n->name, carry.old_name);
      else if (const auto* sr = std::get_if<Expr::StructRef>(&e.node()))
        found = iequals_ascii(sr->ref->table, carry.old_name);
    });
    return found;
  };
  follow_all(carry);
}

void table_column_deleted(edit::Ctx& c, std::string_view table, std::string_view column, const HostedMap& map) {
  Carry carry{.c = c, .kind = EditKind::DeleteTableColumn};
  carry.old_name = std::string(table);
  carry.column = std::string(column);
  carry.map = map;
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
