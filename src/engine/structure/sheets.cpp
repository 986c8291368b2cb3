// Adding a sheet inside a running edit.
#include "engine/structure/sheets.h"

#include <algorithm>
#include <utility>

#include "engine/edit/edit.h"
#include "engine/structure/carry.h"
#include "engine/state/document.h"

namespace quorvane::structure {

std::size_t add_sheet(edit::Ctx& c, std::string name, std::size_t pos) {
  // A position past the end appends: 9 with three sheets becomes 3.
  pos = std::min(pos, c.wb.sheets.size());
  c.wb.insert_sheet(pos, Workbook::share(Sheet(std::move(name))));
  // Scopes are sheet indexes: after inserting at 1, scope 1 becomes 2 and scope 0 stays.
  for (DefinedName& n : c.wb.names)
    if (n.scope && *n.scope >= pos) ++*n.scope;
  sheet_inserted(c, pos);
  c.wb.active_sheet = pos;
  c.sel = Selection::default_();
  c.full_recalc = true;
  return pos;
}

void sheet_added(DocState& d, std::size_t pos, std::size_t left, const Selection& left_selection) {
  auto& saved = d.sheet_selections;
  // The workbook already holds the new sheet, so this is the old count. Padding to it and storing
  // `left`, an old index, must both precede the insertion that shifts later entries.
  const std::size_t before = d.wb->sheets.size() - 1;
  if (saved.size() < before) saved.resize(before);
  if (left < saved.size()) saved[left] = left_selection;
  saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(std::min(pos, saved.size())), Selection::default_());
}

}  // namespace quorvane::structure
