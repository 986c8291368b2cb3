// The scenario commands: add, list, show and delete, each reading the stored list afresh and
// changing it (or the cells) in one edit.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/whatif/cell_args.h"
#include "engine/cmd/whatif/handlers.h"
#include "engine/cmd/whatif/scenario_args.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/whatif/scenario_store.h"

namespace quorvane::cmd::whatif {

// The family works on the what-if service's scenarios and trials by their own names.
using namespace ::quorvane::whatif;
namespace {

// Each command decodes the scenario list from the workbook's names, works on that private copy and
// writes the whole list back, so nothing is cached between calls. Lookups for show and delete go
// through find_scenario, which hands back the list together with an index into it. The checks made
// here come before cmd::edit is entered, so a request they refuse never opens an edit. A scenario
// pairs a comma-separated cell list with a value array by position, and that pairing must survive
// any change to how either is built.
constexpr std::size_t name_limit = 255;

// Name and sheet together form the key, compared without regard to ASCII case: "Best" and "BEST"
// on one sheet are the same scenario, while "Best" on two sheets makes two.
bool same_scenario(const Scenario& sc, std::string_view name, std::string_view sheet) {
  return iequals_ascii(sc.name, name) && iequals_ascii(sc.sheet, sheet);
}

Json list_json(const std::vector<Scenario>& list, const std::function<bool(const Scenario&)>& keep) {
  JsonArray out;
  for (const Scenario& sc : list)
    if (keep(sc)) out.push_back(scenario_json(sc));
  JsonObject o;
  o.set("scenarios", Json(std::move(out)));
  return Json(std::move(o));
}

}  // namespace

Json scenario_json(const Scenario& sc) {
  JsonObject o;
  o.set("changing", Json(sc.changing));
  o.set("comment", Json(sc.comment));
  o.set("name", Json(sc.name));
  o.set("sheet", Json(sc.sheet));
  o.set("values", Json(sc.values));
  return Json(std::move(o));
}

// Callers run this before cell_list, so that a deleted cell is reported with the scenario's name
// and its full cell list.
std::optional<EngineError> deleted_cells(const Scenario& sc, const Params& p) {
  // Walks the comma-separated pieces. For "B2, #REF!" the first piece is "B2", then the rest is "
  // #REF!", which matches once trimmed. On the last piece comma is npos, so substr takes all that
  // is left and the loop ends there.
  for (std::string_view rest = sc.changing;;) {
    const std::size_t comma = rest.find(',');
    if (trim(rest.substr(0, comma)) == "#REF!")
      return p.bad("the scenario `" + sc.name + "` names cells that were deleted: `" + sc.changing + "`");
    if (comma == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(comma + 1);
  }
}

Result<Found, EngineError> find_scenario(const Workbook& wb, const Params& p) {
  const auto name = p.text("name");  // the rows require it
  // The list travels inside the result because the index means something only for this particular
  // load of it.
  Found out{load_scenarios(wb.names), 0};
  const std::string& active = wb.sheet(wb.active_sheet).name;
  const auto& list = out.list;
  // The active sheet's scenario wins; only then does the first one of that name on another sheet
  // count. With "Best" on Sheet1 and Sheet2, Sheet2 active gives its own, while Sheet3 active
  // gives whichever is stored first.
  auto it = std::find_if(list.begin(), list.end(), [&](const Scenario& sc) { return same_scenario(sc, *name, active); });
  if (it == list.end())
    it = std::find_if(list.begin(), list.end(), [&](const Scenario& sc) { return iequals_ascii(sc.name, *name); });
  if (it == list.end()) return Err{p.bad("no scenario named `" + std::string(*name) + "`")};
  out.index = static_cast<std::size_t>(it - list.begin());
  return out;
}

Reply scenario_manager(Session& s, const Params& p) {
  const Workbook& wb = *(**s.doc()).wb;
  // Without a sheet parameter the active sheet is listed. A name that matches no scenario's sheet
  // gives an empty list, not an error.
  const std::string sheet = std::string(p.text("sheet").value_or(wb.sheet(wb.active_sheet).name));
  return list_json(load_scenarios(wb.names),
                   [&](const Scenario& sc) { return sheet == "*" || iequals_ascii(sc.sheet, sheet); });
}

Reply scenario_add(Session& s, const Params& p) {
  const std::string_view name = trim(p.text("name").value_or(""));
  if (name.empty()) return Err{p.bad("missing `name`")};
  // The limit counts characters rather than bytes, and applies after the surrounding blanks are
  // trimmed off.
  if (utf8_length(name) > name_limit) return Err{p.bad("the name is too long (255 characters max)")};
  const auto changing = p.text("changing");
  if (!changing) return Err{p.bad("missing `changing`")};
  const Workbook& wb = *(**s.doc()).wb;
  auto cells = cell_list(wb, *changing, p.subject(), changing_limit);
  if (!cells) return Err{std::move(cells).error()};
  if (cells->cells.empty()) return Err{p.bad("no changing cells")};

  Scenario sc;
  sc.name = name;
  sc.sheet = wb.sheet(cells->sheet).name;
  // The list is rebuilt from the parsed cells rather than kept as typed, so "B2:B4" is stored as
  // "B2,B3,B4". Its order is the order the values below must follow.
  for (std::size_t i = 0; i < cells->cells.size(); ++i) {
    if (i) sc.changing.push_back(',');
    sc.changing += cells->cells[i].a1();
  }
  const Json* given = p.json("values");
  // Only an array counts as given values, and it must hold exactly one per cell. In its absence
  // the cells' current values are captured.
  if (const JsonArray* values = given ? given->as_array() : nullptr) {
    if (values->size() != cells->cells.size())
      return Err{p.bad(std::to_string(values->size()) + " values for " + std::to_string(cells->cells.size()) +
                       " changing cells")};
    // The stored list must read back: no value may nest deeper than the store's reader allows.
    for (const Json& v : *values)
      if (!nests_within(v, scenario_value_depth)) return Err{p.bad("a value nests too deeply")};
    sc.values = *values;
  } else {
    const Sheet& from = wb.sheet(cells->sheet);
    for (CellRef c : cells->cells) sc.values.push_back(value_json(from.value(c.row, c.col)));
  }
  sc.comment = p.text("comment").value_or("");

  std::vector<Scenario> list = load_scenarios(wb.names);
  auto same = std::find_if(list.begin(), list.end(), [&](const Scenario& o) { return same_scenario(o, sc.name, sc.sheet); });
  // Replacing overwrites the whole entry in its old position, so a call without a comment clears
  // the earlier one. The list does not grow, which is why the scenario limit is checked only when
  // adding.
  if (same != list.end()) {
    if (!p.flag("replace").value_or(false))
      return Err{EngineError::message("A scenario named '" + sc.name + "' already exists on this sheet.")};
    *same = sc;
  } else {
    if (list.size() >= scenario_limit) return Err{p.bad("too many scenarios")};
    list.push_back(sc);
  }
  auto stored = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    store_scenarios(c.wb, list);
    return {};
  });
  if (!stored) return Err{std::move(stored).error()};
  return scenario_json(sc);
}

Reply scenario_show(Session& s, const Params& p) {
  const Workbook& wb = *(**s.doc()).wb;
  auto found = find_scenario(wb, p);
  if (!found) return Err{std::move(found).error()};
  const Scenario& sc = found->list[found->index];
  std::optional<std::size_t> sheet;
  // The scenario keeps its sheet by name, so the index has to be looked up again each time.
  for (std::size_t i = 0; i < wb.sheets.size() && !sheet; ++i)
    if (iequals_ascii(wb.sheet(i).name, sc.sheet)) sheet = i;
  if (!sheet) return Err{p.bad("the scenario's sheet `" + sc.sheet + "` no longer exists")};
  if (auto gone = deleted_cells(sc, p)) return Err{std::move(*gone)};
  // Only the cell positions are taken from this result. The writes below go to the sheet found by
  // name, which need not be the active one.
  auto cells = cell_list(wb, sc.changing, p.subject(), changing_limit);
  if (!cells) return Err{std::move(cells).error()};
  // Stops at the shorter of the two lists: three cells with two stored values leave the third cell
  // as it is.
  const std::size_t n = std::min(cells->cells.size(), sc.values.size());
  auto shown = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    // A value that does not enter fails the edit, so nothing at all is written.
    for (std::size_t i = 0; i < n; ++i)
      if (auto r = edit::set_input(c, *sheet, cells->cells[i], edit::json_to_input(sc.values[i])); !r) return r;
    return {};
  });
  if (!shown) return Err{std::move(shown).error()};
  return scenario_json(sc);
}

Reply scenario_delete(Session& s, const Params& p) {
  auto found = find_scenario(*(**s.doc()).wb, p);
  if (!found) return Err{std::move(found).error()};
  std::vector<Scenario>& list = found->list;
  // Copied before the erase, which shifts later entries into this slot. The reply thus carries the
  // stored spelling, not the one the caller typed.
  const std::string deleted = list[found->index].name;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(found->index));
  auto stored = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    store_scenarios(c.wb, list);
    return {};
  });
  if (!stored) return Err{std::move(stored).error()};
  JsonObject o;
  o.set("deleted", Json(deleted));
  return Json(std::move(o));
}

}  // namespace quorvane::cmd::whatif
