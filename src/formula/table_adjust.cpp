// Reference adjustment for tables: formula trees through columns an edit deleted and tables renamed.
#include "formula/table_adjust.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/text.h"

namespace quorvane {
namespace {

// Byte order of the ASCII-lowered texts.
bool before_ascii(std::string_view a, std::string_view b) {
  // Both characters are lowered before comparing, so "Sales" and "SALES" sort as equal, in
  // agreement with the iequals_ascii test that follows each binary search.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

}  // namespace

// Binary search, so `losses` must already be in the order sort_table_losses gives. The pointer
// returned points into the caller's storage and lasts only as long as that does.
const TableColumnLoss* find_table_loss(std::span<const TableColumnLoss> losses, std::string_view table) {
  const auto it = std::lower_bound(losses.begin(), losses.end(), table,
                                   [](const TableColumnLoss& l, std::string_view t) { return before_ascii(l.table, t); });
  // lower_bound stops at the first entry not before `table`, which may be a different, later name
  // or the end; the equality test turns those into null.
  return it != losses.end() && iequals_ascii(it->table, table) ? &*it : nullptr;
}

namespace {

// The position is an index into the column list as it was before the edit, the same index that
// `lost` uses.
std::optional<std::size_t> column_position(const TableColumnLoss& l, std::string_view column) {
  for (std::size_t i = 0; i < l.columns.size(); ++i)
    if (iequals_ascii(l.columns[i], column)) return i;
  return std::nullopt;
}

// `lost` may be shorter than `columns`; a position past its end counts as kept.
bool column_gone(const TableColumnLoss& l, std::size_t i) { return i < l.lost.size() && l.lost[i]; }

// What becomes of one structured reference: none when it stays, else the reference it becomes
// (or, as an empty optional inside, "#REF!").
struct RefOutcome {
  // Test this before `ref`: an unchanged outcome has an empty `ref` too, and would otherwise read
  // as "#REF!".
  bool changed = false;
  std::optional<StructRef> ref;  // none: "#REF!"
};

// A reference that names no table is taken to mean `own_table`; with neither there is nothing to
// look up and it stays.
RefOutcome follow_ref(const StructRef& ref, std::span<const TableColumnLoss> losses, std::string_view own_table) {
  const std::string_view table = ref.table.empty() ? own_table : std::string_view(ref.table);
  if (table.empty()) return {};
  const TableColumnLoss* l = find_table_loss(losses, table);
  if (!l) return {};
  // Tested before the columns, so that even a reference naming no column becomes "#REF!" when the
  // whole table goes.
  if (l->whole()) return {true, std::nullopt};
  if (!ref.first_column) return {};
  const auto first = column_position(*l, *ref.first_column);
  if (!ref.last_column) {
    if (first && column_gone(*l, *first)) return {true, std::nullopt};
    return {};
  }
  const auto last = column_position(*l, *ref.last_column);
  // A column the table did not have before the edit names nothing the edit could take.
  if (!first || !last) return {};
  // While both ends survive the reference is kept as written, even if columns between them were
  // lost: the same two names still bound what is left.
  if (!column_gone(*l, *first) && !column_gone(*l, *last)) return {};
  // The columns left between the two ends, in the order the reference names them.
  const std::size_t lo = std::min(*first, *last);
  const std::size_t hi = std::max(*first, *last);
  std::optional<std::size_t> left, right;
  // With columns A, B, C, D and B lost, [B]:[D] gives lo 1 and hi 3; the loop skips 1 and ends
  // with left 2 and right 3, so the reference becomes [C]:[D].
  for (std::size_t i = lo; i <= hi; ++i) {
    if (column_gone(*l, i)) continue;
    if (!left) left = i;
    right = i;
  }
  if (!left) return {true, std::nullopt};
  StructRef out = ref;
  const bool forward = *first <= *last;
  // A reference written backwards stays backwards: with D lost from A to D, [D]:[B] has left 1 and
  // right 2 and becomes [C]:[B].
  out.first_column = l->columns[forward ? *left : *right];
  // A range shrunk to one column becomes a single-column reference: [B]:[C] without C is [B].
  if (*left == *right) {
    out.last_column.reset();
  } else {
    out.last_column = l->columns[forward ? *right : *left];
  }
  return {true, std::move(out)};
}

// A plain name is lost only with the whole table, and only where the loss has `bare_name` set;
// losing some columns leaves it alone.
bool bare_name_gone(const Expr& e, std::span<const TableColumnLoss> losses) {
  const auto* n = e.as<Expr::Name>();
  if (!n) return false;
  const TableColumnLoss* l = find_table_loss(losses, n->name);
  return l && l->whole() && l->bare_name;
}

// The new name of a column of the table, when it is renamed.
const std::string* renamed_column(std::span<const TableColumnRename> renames, std::string_view table,
                                  std::string_view column) {
  for (const TableColumnRename& r : renames)
    if (iequals_ascii(r.table, table) && iequals_ascii(r.old_name, column)) return &r.new_name;
  return nullptr;
}

// The reference with its renamed columns, or none when it names none.
std::optional<StructRef> follow_renames(const StructRef& ref, std::span<const TableColumnRename> renames,
                                        std::string_view own_table) {
  const std::string_view table = ref.table.empty() ? own_table : std::string_view(ref.table);
  if (table.empty() || !ref.first_column) return std::nullopt;
  // Both ends are looked up by their old names before either is written, and a result is not
  // looked up again, so renaming A to B and B to A in one go swaps them.
  const std::string* first = renamed_column(renames, table, *ref.first_column);
  const std::string* last = ref.last_column ? renamed_column(renames, table, *ref.last_column) : nullptr;
  if (!first && !last) return std::nullopt;
  StructRef out = ref;
  if (first) out.first_column = *first;
  if (last) out.last_column = *last;
  return out;
}

}  // namespace

void sort_table_losses(std::vector<TableColumnLoss>& losses) {
  // The sort is stable, so among entries for one table the first given stays first, and that is
  // the one find_table_loss returns.
  std::stable_sort(losses.begin(), losses.end(),
                   [](const TableColumnLoss& a, const TableColumnLoss& b) { return before_ascii(a.table, b.table); });
}

void sort_table_renames(std::vector<TableRename>& renames) {
  std::stable_sort(renames.begin(), renames.end(),
                   [](const TableRename& a, const TableRename& b) { return before_ascii(a.first, b.first); });
}

const TableRename* find_table_rename(std::span<const TableRename> renames, std::string_view table) {
  const auto it = std::lower_bound(renames.begin(), renames.end(), table,
                                   [](const TableRename& r, std::string_view t) { return before_ascii(r.first, t); });
  return it != renames.end() && iequals_ascii(it->first, table) ? &*it : nullptr;
}

bool TableColumnLoss::whole() const {
  // all_of is true for an empty range; without the first test, a loss with no flags would count as
  // the whole table.
  return !lost.empty() && std::all_of(lost.begin(), lost.end(), [](bool b) { return b; });
}

Expr drop_lost_columns(Expr tree, std::span<const TableColumnLoss> losses, std::string_view own_table) {
  if (losses.empty()) return tree;
  return std::move(tree).map([&](Expr e) -> Expr {
    if (const auto* s = e.as<Expr::StructRef>(); s && s->ref) {
      RefOutcome o = follow_ref(*s->ref, losses, own_table);
      if (!o.changed) return e;
      if (!o.ref) return Expr::error(CellError::Ref);
      return Expr::struct_ref(std::move(*o.ref));
    }
    if (bare_name_gone(e, losses)) return Expr::error(CellError::Ref);
    return e;
  });
}

// Uses the same tests as drop_lost_columns, without building a tree; the two must change together.
bool names_lost_columns(const Expr& tree, std::span<const TableColumnLoss> losses, std::string_view own_table) {
  if (losses.empty()) return false;
  return tree.any_node([&](const Expr& e) {
    if (const auto* s = e.as<Expr::StructRef>(); s && s->ref) return follow_ref(*s->ref, losses, own_table).changed;
    return bare_name_gone(e, losses);
  });
}

bool has_unnamed_table_ref(const Expr& tree) {
  return tree.any_node([](const Expr& e) {
    const auto* s = e.as<Expr::StructRef>();
    return s && s->ref && s->ref->table.empty();
  });
}

// Unlike table losses and table renames, these are scanned from the front, so they need no
// sorting; the first match wins.
Expr rename_columns(Expr tree, std::span<const TableColumnRename> renames, std::string_view own_table) {
  if (renames.empty()) return tree;
  return std::move(tree).map([&](Expr e) -> Expr {
    if (const auto* s = e.as<Expr::StructRef>(); s && s->ref)
      if (auto renamed = follow_renames(*s->ref, renames, own_table)) return Expr::struct_ref(std::move(*renamed));
    return e;
  });
}

bool names_renamed_column(const Expr& tree, std::span<const TableColumnRename> renames, std::string_view own_table) {
  if (renames.empty()) return false;
  return tree.any_node([&](const Expr& e) {
    const auto* s = e.as<Expr::StructRef>();
    return s && s->ref && follow_renames(*s->ref, renames, own_table).has_value();
  });
}

// With an empty `table` the tree is returned untouched. Otherwise `which` decides whether
// references marked `short_as_read` are named too.
Expr name_unnamed_table_refs(Expr tree, std::string_view table, Unnamed which) {
  if (table.empty()) return tree;
  // Parents before children, so that a LAMBDA's declarations are passed over; the tree is changed
  // in place, since a formula can be as deep as its input.
  std::vector<Expr*> todo{&tree};
  while (!todo.empty()) {
    Expr* e = todo.back();
    todo.pop_back();
    if (const auto* s = e->as<Expr::StructRef>()) {
      if (s->ref && s->ref->table.empty() && !(which == Unnamed::NotAsRead && s->ref->short_as_read)) {
        StructRef named = *s->ref;
        named.table = std::string(table);
        named.short_as_read = false;
        *e = Expr::struct_ref(std::move(named));
      }
      // The assignment above may have replaced the node `s` points into, so nothing may use `s`
      // from here on.
      continue;
    }
    // In a LAMBDA every argument but the last is a declaration, and one that parsed as a
    // structured reference must not be given a table. The last argument, the body, is visited even
    // when it is itself such a reference.
    if (auto* f = e->as_mut<Expr::Func>(); f && f->name == "LAMBDA") {
      for (std::size_t i = 0; i < f->args.size(); ++i)
        if (i + 1 == f->args.size() || f->args[i].kind() != Expr::Kind::StructRef) todo.push_back(&f->args[i]);
      continue;
    }
    e->children_mut(todo);
  }
  return tree;
}

// Marks the references that name no table, so that name_unnamed_table_refs with Unnamed::NotAsRead
// later passes them over.
Expr short_as_read(Expr tree) {
  return std::move(tree).map([](Expr e) -> Expr {
    const auto* s = e.as<Expr::StructRef>();
    if (!s || !s->ref || !s->ref->table.empty() || s->ref->short_as_read) return e;
    StructRef as_read = *s->ref;
    as_read.short_as_read = true;
    return Expr::struct_ref(std::move(as_read));
  });
}

// `renames` must be in the order of sort_table_renames. Each name is looked up once, so a new name
// that equals another entry's old name is not renamed again.
Expr rename_tables(Expr tree, std::span<const TableRename> renames) {
  if (renames.empty()) return tree;
  return std::move(tree).map([&](Expr e) -> Expr {
    if (auto* n = e.as_mut<Expr::Name>()) {
      if (const TableRename* r = find_table_rename(renames, n->name)) n->name = r->second;
    } else if (const auto* s = e.as<Expr::StructRef>(); s && s->ref && !s->ref->table.empty()) {
      if (const TableRename* r = find_table_rename(renames, s->ref->table)) {
        StructRef renamed = *s->ref;
        renamed.table = r->second;
        return Expr::struct_ref(std::move(renamed));
      }
    }
    return e;
  });
}

// Makes the same lookups as rename_tables, on plain names and on structured references that name a
// table, and needs the same sorted order.
bool names_renamed_table(const Expr& tree, std::span<const TableRename> renames) {
  if (renames.empty()) return false;
  return tree.any_node([&](const Expr& e) {
    if (const auto* n = e.as<Expr::Name>()) return find_table_rename(renames, n->name) != nullptr;
    if (const auto* s = e.as<Expr::StructRef>(); s && s->ref && !s->ref->table.empty())
      return find_table_rename(renames, s->ref->table) != nullptr;
    return false;
  });
}

}  // namespace quorvane
