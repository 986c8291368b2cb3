// Formula auditing: the areas a formula reads, the formulas that read a cell, and the cells that
// hold errors or sit in a circular reference. All read the calculation state; none draws or
// changes anything.
#include "engine/cmd/formulas/handlers.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {
namespace {

// The listing stops here, however many error cells the workbook holds.
constexpr std::size_t max_error_entries = 10'000;

// The document's calculation state, or one built now from the snapshot when its port keeps
// none (a built graph has no circular list: nothing was recalculated).
class CalcView {
 public:
  explicit CalcView(const DocState& d) : state_(d.calc ? d.calc->engine_state() : nullptr) {
    if (!state_) {
      own_.emplace();
      own_->rebuild(*d.wb);
      state_ = &*own_;
    }
  }
  const calc::Calc& operator*() const { return *state_; }
  const calc::Calc* operator->() const { return state_; }

 private:
  const calc::Calc* state_;
  std::optional<calc::Calc> own_;
};

Json sheet_name_or_null(const Workbook& wb, std::size_t sheet) {
  return sheet < wb.sheets.size() ? Json(wb.sheet(sheet).name) : Json();
}

struct Target {
  const DocState* doc = nullptr;
  calc::CellKey key;
};

Result<Target, EngineError> audited_cell(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  return Target{&doc, calc::CellKey{doc.wb->active_sheet, p.cell("cell").value_or(doc.selection.active)}};
}

}  // namespace

Reply trace_precedents(Session& s, const Params& p) {
  auto t = audited_cell(s, p);
  if (!t) return Err{t.error()};
  const Workbook& wb = *t->doc->wb;
  const CalcView calc(*t->doc);
  JsonArray out;
  for (const calc::Area& a : calc->graph.precedents_of(t->key)) {
    JsonObject entry;
    entry.set("sheet", sheet_name_or_null(wb, a.sheet));
    entry.set("range", Json(a.range().a1()));
    out.push_back(Json(std::move(entry)));
  }
  return Json(std::move(out));
}

Reply trace_dependents(Session& s, const Params& p) {
  auto t = audited_cell(s, p);
  if (!t) return Err{t.error()};
  const Workbook& wb = *t->doc->wb;
  const CalcView calc(*t->doc);
  std::vector<calc::CellKey> found;
  calc->graph.dependents(t->key.sheet, t->key.cell, found);
  // A formula reading the cell through several areas is listed once.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  JsonArray out;
  out.reserve(found.size());
  for (const calc::CellKey& k : found) {
    JsonObject entry;
    entry.set("sheet", sheet_name_or_null(wb, k.sheet));
    entry.set("cell", Json(k.cell.a1()));
    out.push_back(Json(std::move(entry)));
  }
  return Json(std::move(out));
}

Reply error_checking(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  JsonArray errors;
  for (std::size_t i = 0; i < wb.sheets.size() && errors.size() < max_error_entries; ++i) {
    const Sheet& sheet = wb.sheet(i);
    sheet.cells.for_each([&](CellRef at, const Cell& cell) {
      if (!cell.value.is_error()) return true;
      JsonObject entry;
      entry.set("sheet", Json(sheet.name));
      entry.set("cell", Json(at.a1()));
      entry.set("error", Json(cell_error_text(cell.value.as_error())));
      entry.set("formula", cell.formula ? Json("=" + cell.formula->text()) : Json());
      errors.push_back(Json(std::move(entry)));
      return errors.size() < max_error_entries;
    });
  }
  JsonArray circular;
  if (const calc::Calc* state = doc.calc ? doc.calc->engine_state() : nullptr) {
    circular.reserve(state->last_circular.size());
    for (const calc::CellKey& k : state->last_circular) {
      const std::string sheet = k.sheet < wb.sheets.size() ? wb.sheet(k.sheet).name : std::string();
      circular.push_back(Json(sheet + "!" + k.cell.a1()));
    }
  }
  JsonObject out;
  out.set("errors", Json(std::move(errors)));
  out.set("circular", Json(std::move(circular)));
  return Json(std::move(out));
}

Reply remove_arrows(Session&, const Params&) { return Json(); }

}  // namespace quorvane::cmd::formulas
