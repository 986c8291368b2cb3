// Renaming, moving or copying, colouring, hiding and unhiding sheets. Each runs in the edit
// wrapper, so a refusal of the wrapper leaves the workbook as it was.
#include "engine/cmd/sheet/handlers.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/bus/services.h"
#include "engine/names/name_uses.h"
#include "engine/pivot/chart_links.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"
#include "model/sheet_weight.h"

namespace quorvane::cmd::sheet {
namespace {

std::size_t visible_count(const Workbook& wb) {
  return static_cast<std::size_t>(std::count_if(wb.sheets.begin(), wb.sheets.end(), [](const auto& sh) {
    return sh->visibility == Visibility::Visible;
  }));
}

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::size_t char_count(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// "Data (2)", "Data (3)", …: the source's name cut so that the whole stays within 31 characters.
std::string copy_name(const Workbook& wb, std::string_view source) {
  for (std::size_t k = 2;; ++k) {
    const std::string suffix = " (" + std::to_string(k) + ")";
    const std::size_t limit = Workbook::max_sheet_name_chars;
    const std::size_t room = limit - std::min(char_count(suffix), limit);
    std::string_view stem = first_chars(source, room);
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '\t')) stem.remove_suffix(1);
    std::string candidate = std::string(stem) + suffix;
    if (!wb.sheet_index(candidate)) return candidate;
  }
}

// Charts, pictures, shapes, slicers and tables carry ids unique in the workbook, so the copy's
// own get fresh ones from the workbook's sequence; so do PivotTables, which the pivot commands
// find by their ids.
Result<void, EngineError> renumber_objects(const Workbook& wb, Sheet& copy) {
  auto next = wb.next_object_id();
  auto take = [&](std::uint32_t& id) -> bool {
    if (!next) return false;
    id = *next;
    next = *next == std::numeric_limits<std::uint32_t>::max() ? std::nullopt : std::optional(*next + 1);
    return true;
  };
  bool ok = true;
  for (auto& o : copy.charts) ok = ok && take(o.id);
  for (auto& o : copy.images) ok = ok && take(o.id);
  for (auto& o : copy.shapes) ok = ok && take(o.id);
  for (auto& o : copy.slicers) ok = ok && take(o.id);
  for (auto& o : copy.tables) ok = ok && take(o.id);
  if (!copy.pivots.empty()) {
    // After the workbook's PivotTables and the copy's other objects.
    next = std::max(wb.next_pivot_id(), next.value_or(0));
    for (PivotTable& p : copy.pivots) {
      ok = ok && take(p.id);
      // The parts it was read from still say what it is, so that a save writes it as read.
      if (!ok || work::piece()) continue;
      p.kept = p.kept.rewritten([&](PivotTable& as_read, PivotMarkup&) {
        as_read.id = p.id;
        return true;
      });
    }
  }
  if (!ok) return Err{EngineError::message("The workbook holds too many objects to copy this sheet.")};
  return {};
}

// PivotTable names are unique in the workbook, since the pivot commands find a table by its name
// from any sheet: a copied table whose name another bears takes the first free "PivotTable{n}",
// and the copy's PivotCharts that showed it show it under that name. The names are counted once
// (ASCII letter case ignored), so a copy of thousands of PivotTables costs what it copies.
void rename_pivots(const Workbook& wb, Sheet& copy, std::string_view source) {
  if (copy.pivots.empty()) return;
  std::unordered_map<std::string, std::size_t> holders;
  for (const auto& sheet : wb.sheets)
    for (const PivotTable& p : sheet->pivots) ++holders[ascii_lower(p.name)];
  for (const PivotTable& p : copy.pivots) ++holders[ascii_lower(p.name)];
  const auto taken = [&](const std::string& key) {
    const auto it = holders.find(key);
    return it != holders.end() && it->second > 0;
  };
  // Where the search for a free number goes on from: a number passed over stays taken, since a
  // table renamed here leaves its old name to the table that bore it too.
  std::uint64_t next = 1;
  std::unordered_map<std::string, std::string> renamed;  // new names by old, for the charts' links
  for (PivotTable& p : copy.pivots) {
    if (work::piece(p.name.size())) return;
    std::string old_key = ascii_lower(p.name);
    // Another table bears it when more than this one is counted under it.
    if (holders[old_key] <= 1) continue;
    std::string name;
    for (;; ++next)
      if (name = "PivotTable" + std::to_string(next); !taken(ascii_lower(name))) break;
    --holders[old_key];
    ++holders[ascii_lower(name)];
    // Of two tables that bore one name, the charts showed the first.
    renamed.try_emplace(std::move(old_key), name);
    p.name = std::move(name);
    // Saved as read all the same, under the new name.
    p.kept = p.kept.rewritten([&](PivotTable& as_read, PivotMarkup&) {
      as_read.name = p.name;
      return true;
    });
  }
  if (renamed.empty()) return;
  for (Chart& chart : copy.charts) {
    if (!chart.pivot || work::piece()) continue;
    auto link = pivot::parse_chart_link(*chart.pivot);
    if (!link || !iequals_ascii(link->first, source)) continue;
    if (auto it = renamed.find(ascii_lower(link->second)); it != renamed.end())
      chart.pivot = pivot::chart_link(source, it->second);
  }
}

Result<void, EngineError> copy_sheet(Ctx& c, std::size_t src, std::uint32_t to) {
  const std::size_t n = c.wb.sheets.size();
  const Sheet& source = c.wb.sheet(src);
  // The copy's lists (rules, validations, sparklines, ...) and the names scoped to the sheet are
  // made whole: weighed first, so that a copy the memory budget cannot hold is never made.
  if (!work::room_for(sheet_copy_bytes(source) + scoped_names_bytes(c.wb.names, src)))
    return Err{edit::budget_stopped()};
  Sheet copy = source;
  copy.name = copy_name(c.wb, source.name);
  if (auto r = renumber_objects(c.wb, copy); !r) return r;
  rename_pivots(c.wb, copy, source.name);
  // A stopped edit is dropped whole by the wrapper: the phases left are not begun.
  if (work::stopped()) return {};
  const std::size_t pos = std::min<std::size_t>(to, n);

  // The sheet goes in; names scoped to the sheets after it follow them.
  for (DefinedName& name : c.wb.names)
    if (name.scope && *name.scope >= pos) ++*name.scope;
  // The context's own, so that the phases below write it without copying it again.
  c.insert_sheet(pos, std::move(copy));
  // What the copy holds of each feature that names cells.
  structure::sheet_copied(c, src >= pos ? src + 1 : src, pos);
  c.wb.active_sheet = pos;
  // The copy's cells hold what its formulas compute: each reads the cells its source formula
  // read, or their copies, which hold the same. So the copy counts as a sheet inserted, whose
  // recalculation starts from what the order and the names of the sheets change (a sheet's
  // number, 3-D spans, references to the new name) rather than from every formula.
  c.sheets_only = SheetsMoved{.inserted = pos};
  return {};
}

void move_to(Ctx& c, std::size_t src, std::uint32_t to) {
  const std::size_t dest = std::min<std::size_t>(to, c.wb.sheets.size() - 1);
  auto moving = c.wb.sheets[src];
  c.wb.erase_sheet(src);
  c.wb.insert_sheet(dest, std::move(moving));
  for (DefinedName& name : c.wb.names) {
    if (!name.scope) continue;
    std::size_t& at = *name.scope;
    if (at == src)
      at = dest;
    else if (src < at && at <= dest)
      --at;
    else if (dest <= at && at < src)
      ++at;
  }
  structure::sheet_moved(c, src, dest);
  c.wb.active_sheet = dest;
}

}  // namespace

Reply rename_sheet(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  const std::string name(trim_blanks(*p.text("name")));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if (auto refusal = (*d)->wb->check_sheet_name(name, index)) return Err{EngineError::message(*refusal)};
  DocState& state = **d;
  if (!state.name_uses) state.name_uses = std::make_shared<names::NameUses>();
  names::NameUses& uses = *state.name_uses;
  uses.keep_only(*state.wb);

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Mentions are looked up on the sheets as they were: renaming moves no cell.
    const std::vector<std::shared_ptr<const Sheet>> before = c.wb.sheets;
    auto sh = c.sheet_mut(index);
    if (!sh) return Err{std::move(sh).error()};
    const std::string old = (*sh)->name;
    (*sh)->name = name;
    structure::sheet_renamed(c, index, old);
    // Renaming respells formulas and changes no cell's content: formulas on protected sheets that
    // name the sheet follow it. The row's needs keep a protected structure from renaming.
    c.skip_protection = true;
    // The respelled formulas read what they read. Recalculated: formulas naming a sheet by the
    // new name (unresolved until now) or through a defined name, and those that read a sheet from
    // a text or show a formula's text or a sheet's name; with what depends on them.
    std::vector<std::string> keys{names::sheet_key(name)};
    for (const char* fn : {"INDIRECT", "FORMULATEXT", "SHEET", "CELL"}) keys.push_back(names::name_key(fn));
    for (const ChangedCell& at : names::cells_mentioning(c.wb, uses, before, std::move(keys)))
      c.touch(at.sheet, at.cell.row, at.cell.col);
    c.refit_changed_rows = false;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply move_sheet(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  const bool copy = p.flag("copy").value_or(false);
  const std::uint32_t to = *p.whole("to");

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (index >= c.wb.sheets.size()) return Err{p.bad("no such sheet")};
    if (copy) {
      if (auto r = copy_sheet(c, index, to); !r) return r;
    } else {
      move_to(c, index, to);
      c.sheets_only = SheetsMoved{};
    }
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply tab_color(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  std::optional<Color> color = p.colour("color");
  // The automatic colour, a missing colour and an unreadable one all mean no tab colour.
  if (color && color->is_auto()) color.reset();

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(index);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->tab_color = color;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply hide_sheet(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if (visible_count(*(*d)->wb) < 2)
    return Err{EngineError::message("A workbook must contain at least one visible worksheet.")};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(index);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->visibility = Visibility::Hidden;
    if (c.wb.active_sheet == index) {
      c.wb.active_sheet = 0;
      for (std::size_t i = 0; i < c.wb.sheets.size(); ++i) {
        if (c.wb.sheet(i).visibility == Visibility::Visible) {
          c.wb.active_sheet = i;
          break;
        }
      }
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Without a sheet, the names of the hidden sheets go to the Unhide dialog.
Reply unhide_sheet(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if (p.given("sheet")) {
    const std::size_t index = p.sheet();
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(index);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->visibility = Visibility::Visible;
      c.wb.active_sheet = index;
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    return Json();
  }
  JsonArray hidden;
  for (const auto& sh : (*d)->wb->sheets)
    if (sh->visibility != Visibility::Visible) hidden.push_back(Json(sh->name));
  if (hidden.empty()) return Err{EngineError::message("No sheets are hidden.")};
  JsonObject params;
  params.set("sheets", Json(std::move(hidden)));
  s.requests.push_back(UiRequest{UiRequest::Dialog{"unhideSheet", Json(std::move(params))}});
  return Json();
}

}  // namespace quorvane::cmd::sheet
