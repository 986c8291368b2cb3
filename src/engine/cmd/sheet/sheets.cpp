// Adding and deleting worksheets. Both run in the commit wrapper and recalculate everything,
// since any formula of the workbook may name the sheet that comes or goes.
#include "engine/cmd/sheet/handlers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/tables/table_columns.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"

namespace quorvane::cmd::sheet {
namespace {

std::size_t visible_count(const Workbook& wb) {
  return static_cast<std::size_t>(std::count_if(wb.sheets.begin(), wb.sheets.end(), [](const auto& sh) {
    return sh->visibility == Visibility::Visible;
  }));
}

}  // namespace

// The row's needs refuse a protected workbook structure.
Reply insert_sheet(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const Workbook& before = *doc.wb;
  // The name is taken as given: blanks around it are part of the name.
  auto given = p.text("name");
  std::string name = given ? std::string(*given) : before.next_sheet_name();
  if (auto refusal = before.check_sheet_name(name)) return Err{EngineError::message(*refusal)};
  const std::optional<std::uint32_t> wanted = p.whole("before");

  auto placed = commit(doc, [&](Ctx& c) -> Result<std::size_t, EngineError> {
    const std::size_t pos = std::min<std::size_t>(wanted ? *wanted : c.wb.active_sheet + 1, c.wb.sheets.size());
    c.wb.insert_sheet(pos, Workbook::share(Sheet(name)));
    for (DefinedName& n : c.wb.names)
      if (n.scope && *n.scope >= pos) ++*n.scope;
    structure::sheet_inserted(c, pos);
    c.wb.active_sheet = pos;
    c.sel = Selection::default_();
    c.full_recalc = true;
    c.sheets_only = SheetsMoved{.inserted = pos};
    return pos;
  });
  if (!placed) return Err{std::move(placed).error()};
  auto& saved = doc.sheet_selections;
  saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(std::min(*placed, saved.size())), Selection::default_());

  JsonObject out;
  out.set("index", Json(*placed));
  out.set("name", Json(std::move(name)));
  return Json(std::move(out));
}

Reply delete_sheet(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const Workbook& before = *doc.wb;
  // Counted whatever the sheet to delete is: one visible sheet must always stay.
  if (visible_count(before) < 2)
    return Err{EngineError::message("A workbook must contain at least one visible worksheet.")};
  const std::size_t gone = p.sheet();
  const std::string deleted = before.sheet(gone).name;
  std::vector<std::string> order;
  order.reserve(before.sheets.size());
  for (const auto& sh : before.sheets) order.push_back(sh->name);

  std::vector<std::string> told;
  auto done = commit(doc, [&](Ctx& c) -> Result<void, EngineError> {
    std::vector<TableColumnLoss> tables_gone = tables::tables_lost_with(c.wb.sheet(gone));
    c.wb.erase_sheet(gone);
    // Names scoped to the sheet go with it; those of the sheets after it follow them.
    std::erase_if(c.wb.names, [&](const DefinedName& n) { return n.scope == gone; });
    for (DefinedName& n : c.wb.names)
      if (n.scope && *n.scope > gone) --*n.scope;
    structure::sheet_deleted(c, deleted, order);
    // References to the sheet's tables lose them, as references to its cells do.
    structure::table_columns_deleted(c, std::move(tables_gone));
    const std::size_t count = c.wb.sheets.size();
    std::size_t& active = c.wb.active_sheet;
    if (active >= count || active > gone) active = std::min(count - 1, active == 0 ? 0 : active - 1);
    c.sel = Selection::default_();
    c.full_recalc = true;
    c.sheets_only = SheetsMoved{.deleted = gone};
    told = std::move(c.told);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  // What went with the sheet that the caller should hear of.
  for (std::string& t : told) s.tell(std::move(t));
  auto& saved = doc.sheet_selections;
  if (gone < saved.size()) saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(gone));
  return Json();
}

}  // namespace quorvane::cmd::sheet
