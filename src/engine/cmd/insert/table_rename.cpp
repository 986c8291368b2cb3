// Renaming a table: every formula text that names it follows, in cells, defined names, rules,
// validations, calculated columns and chart series, and slicers and PivotTables keep reading it.
#include "engine/cmd/insert/tables.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/names/name_uses.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {

Reply table_rename(Session& s, const Params& p) {
  auto at = find_table(s, p);
  if (!at) return Err{std::move(at).error()};
  auto given = p.text("name");
  if (!given) return Err{p.bad("missing `name`")};
  const std::string name(*given);
  if (!table_name_valid(name)) return Err{EngineError::message("The name that you entered is not valid.")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // Only other tables count: a table may take its own name in another case, or a defined name's.
  if (auto other = (*d)->wb->table(name); other && *other != *at)
    return Err{EngineError::message("The name entered already exists. Enter a unique name.")};
  DocState& state = **d;
  if (!state.name_uses) state.name_uses = std::make_shared<names::NameUses>();
  names::NameUses& uses = *state.name_uses;
  uses.keep_only(*state.wb);

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Mentions are looked up on the sheets as they were: renaming moves no cell.
    const std::vector<std::shared_ptr<const Sheet>> before = c.wb.sheets;
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    if (at->table >= (*sh)->tables.size()) return {};
    const std::string old = (*sh)->tables[at->table].name;
    (*sh)->tables[at->table].name = name;
    structure::table_renamed(c, old, name);
    // Renaming respells formulas and changes no cell's content: formulas on protected sheets that
    // name the table follow it.
    c.skip_protection = true;
    // The respelled formulas read what they read. Recalculated: formulas naming the new name
    // (unresolved until now, or a defined name's) directly or through a defined name, and those
    // that read a table from a text or show a formula's text; with what depends on them.
    std::vector<std::string> keys{names::name_key(name), names::name_key("INDIRECT"), names::name_key("FORMULATEXT")};
    for (const ChangedCell& cell : names::cells_mentioning(c.wb, uses, before, std::move(keys)))
      c.touch(cell.sheet, cell.cell.row, cell.cell.col);
    c.refit_changed_rows = false;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
