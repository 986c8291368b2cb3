// Converting a table to ordinary cells: the look the table gave each cell becomes the cell's own
// style, and formulas that named the table name its cells instead.
#include "engine/cmd/insert/tables.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/tables/table_look.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

// Past this many cells a table's empty tail is not given styles of its own: a table over whole
// columns read from a file would otherwise store a styled cell for most of its million rows.
constexpr std::uint64_t max_styled_cells = 10'000'000;

// The last row of the table whose cells get the table's look as their own style: the whole
// range, or for a very large table the last row that holds anything (a stored cell or a row
// entry) and the total row.
std::uint32_t styled_bottom(const Sheet& sh, const Table& t) {
  const RangeRef& r = t.range;
  const std::uint64_t cells =
      (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
  if (cells <= max_styled_cells) return r.end.row;
  std::uint32_t bottom = r.start.row;
  if (auto used = sh.cells.used_range()) bottom = std::max(bottom, std::min(used->end.row, r.end.row));
  if (!sh.rows.empty()) bottom = std::max(bottom, std::min(sh.rows.rbegin()->first, r.end.row));
  return bottom;
}

// The cells a structured reference to the table covers, as the calculation reads it; an error
// where it reads one. `host` is the formula's cell on `host_sheet`, none for a defined name.
Expr cells_of(const StructRef& s, const Table& t, std::string_view table_sheet, std::string_view host_sheet,
              std::optional<CellRef> host) {
  const std::int64_t top = t.range.start.row, bottom = t.range.end.row;
  const std::int64_t h = t.header_row ? 1 : 0, tot = t.totals_row ? 1 : 0;
  const std::int64_t first = top + h, last = bottom - tot;
  const bool has_data = first <= last;
  auto has = [&](StructItem i) { return std::find(s.items.begin(), s.items.end(), i) != s.items.end(); };
  std::optional<std::pair<std::int64_t, std::int64_t>> rows;
  if (s.items.empty() || (s.items.size() == 1 && s.items[0] == StructItem::Data)) {
    if (!has_data) return Expr::error(CellError::Ref);
    rows = {first, last};
  } else if (has(StructItem::ThisRow)) {
    if (!host || host->row < top || host->row > bottom) return Expr::error(CellError::Value);
    rows = {host->row, host->row};
  } else if (has(StructItem::All)) {
    rows = {top, bottom};
  } else {
    if (has(StructItem::Headers)) {
      if (h == 0) return Expr::error(CellError::Ref);
      rows = {top, has(StructItem::Data) && has_data ? last : top};
    } else if (has(StructItem::Data) && has_data) {
      rows = {first, last};
    }
    if (has(StructItem::Totals)) {
      if (tot == 0) return Expr::error(CellError::Ref);
      if (rows) rows->second = bottom;
      else rows = {bottom, bottom};
    }
  }
  if (!rows) return Expr::error(CellError::Ref);
  std::uint32_t c1 = t.range.start.col, c2 = t.range.end.col;
  if (s.first_column) {
    auto a = t.column_index(*s.first_column);
    auto b = s.last_column ? t.column_index(*s.last_column) : a;
    if (!a || !b) return Expr::error(CellError::Ref);
    c1 = t.range.start.col + static_cast<std::uint32_t>(std::min(*a, *b));
    c2 = t.range.start.col + static_cast<std::uint32_t>(std::max(*a, *b));
  }
  const RefAnchor from{static_cast<std::uint32_t>(rows->first), c1, true, true};
  const RefAnchor to{static_cast<std::uint32_t>(rows->second), c2, true, true};
  Reference ref;
  ref.sheet = iequals_ascii(table_sheet, host_sheet) ? SheetSel::none() : SheetSel::sheet(std::string(table_sheet));
  if (from == to) {
    ref.kind.v = RefKind::Cell{from};
  } else {
    ref.kind.v = RefKind::Range{from, to};
  }
  return Expr::ref(std::move(ref));
}

// Structured references and bare uses of the table's name rewritten into cell references.
Expr unname(Expr tree, const Table& t, std::string_view table_sheet, std::string_view host_sheet,
            std::optional<CellRef> host, bool bare_names) {
  const bool inside = host && iequals_ascii(table_sheet, host_sheet) && t.range.contains(*host);
  return std::move(tree).map([&](Expr e) -> Expr {
    if (const auto* sr = std::get_if<Expr::StructRef>(&e.node())) {
      const bool ours = sr->ref->table.empty() ? inside : iequals_ascii(sr->ref->table, t.name);
      if (ours) return cells_of(*sr->ref, t, table_sheet, host_sheet, host);
    } else if (const auto* n = e.as<Expr::Name>(); n && bare_names && iequals_ascii(n->name, t.name)) {
      return cells_of(StructRef{}, t, table_sheet, host_sheet, host);
    }
    return e;
  });
}

bool mentions(const Expr& tree, const Table& t, bool inside) {
  bool found = false;
  tree.walk([&](const Expr& e) {
    if (found) return;
    if (const auto* sr = std::get_if<Expr::StructRef>(&e.node()))
      found = sr->ref->table.empty() ? inside : iequals_ascii(sr->ref->table, t.name);
    else if (const auto* n = e.as<Expr::Name>())
      found = iequals_ascii(n->name, t.name);
  });
  return found;
}

void unname_formulas(Ctx& c, const Table& t, std::size_t table_sheet) {
  const std::string sheet_name = c.wb.sheet(table_sheet).name;
  // A cell's formula names the table's cells as it reads them from that cell; a defined name of
  // the same name wins over the table for a bare name there.
  const structure::CellTest touches = [&](const Expr& tree, std::string_view host, CellRef at) {
    return mentions(tree, t, iequals_ascii(host, sheet_name) && t.range.contains(at));
  };
  const structure::CellMap cells = [&](Expr e, std::string_view host, CellRef at) {
    const auto index = c.wb.sheet_index(host);
    const bool bare = !index || c.wb.name(t.name, *index) == nullptr;
    return unname(std::move(e), t, sheet_name, host, at, bare);
  };
  // Rules, validations and the other features have no cell of their own: a "this row" item there
  // reads as an error, as it does in a defined name.
  const bool bare_everywhere = c.wb.name(t.name, table_sheet) == nullptr;
  const structure::HostedMap features = [&](Expr e, std::string_view host) {
    return unname(std::move(e), t, sheet_name, host, std::nullopt, bare_everywhere);
  };
  const structure::NameMap names = [&](Expr e, const DefinedName& n) {
    return unname(std::move(e), t, sheet_name, "", std::nullopt, !iequals_ascii(n.name, t.name));
  };
  structure::table_converted(c, cells, touches, features, names);
}

}  // namespace

Reply table_convert(Session& s, const Params& p) {
  auto at = find_table(s, p);
  if (!at) return Err{std::move(at).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (at->sheet >= c.wb.sheets.size()) return Err{EngineError::message("no such sheet")};
    if (at->table >= c.wb.sheet(at->sheet).tables.size()) return {};
    const Table table = c.wb.sheet(at->sheet).tables[at->table];

    // Every look is worked out from the table as it stands before any cell changes; only the
    // cells whose look the table changed get a style of their own, so the empty cells that the
    // style leaves alone stay unstored.
    std::vector<std::pair<CellRef, StyleId>> styled;
    std::unordered_map<std::uint64_t, StyleId> known;
    {
      const Sheet& sh = c.wb.sheet(at->sheet);
      const RangeRef& r = table.range;
      const tables::TableStyler styler(c.wb, table);
      auto style_row = [&](std::uint32_t row) {
        for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
          const StyleId own = sh.style_id(row, col);
          auto [it, fresh] = known.try_emplace(styler.place_key(c.wb, at->sheet, row, col), 0);
          if (fresh) it->second = c.wb.styles.intern(styler.cell_style(c.wb, at->sheet, row, col));
          if (it->second != own) styled.emplace_back(CellRef{row, col}, it->second);
          if (col == CellRef::max_col) break;
        }
      };
      const std::uint32_t bottom = styled_bottom(sh, table);
      for (std::uint32_t row = r.start.row; row <= bottom; ++row) {
        style_row(row);
        if (row == CellRef::max_row) break;
      }
      if (table.totals_row && bottom < r.end.row) style_row(r.end.row);
    }
    unname_formulas(c, table, at->sheet);
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    for (const auto& [cell, style] : styled) (*sh)->set_style(cell.row, cell.col, style);
    auto& list = (*sh)->tables;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at->table));
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
