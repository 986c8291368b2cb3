// Whole pivot tables: refreshing one or all, pointing one at another source, deleting one.
#include <algorithm>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "engine/pivot/write.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::pivot {

// When the pivot table can't be found there is nothing to require; the handler repeats the lookup
// and reports the error itself.
std::vector<NeedsOn> pivot_needs(const Session& s, const Params& p) {
  auto at = find_pivot(s, p);
  if (!at) return {};
  return {NeedsOn{at->sheet, Need::EditObjects, {}, {}}};
}

// The callback leaves the definition untouched, since the work lies in running update itself. The
// reply counts the source's rows.
Reply refresh(Session& s, const Params& p) {
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [](PivotTable&, const ::quorvane::pivot::Source& src) -> Result<Json, EngineError> {
    return Json(JsonObject{{"records", static_cast<std::uint64_t>(src.rows.size())}});
  });
}

Reply refresh_all(Session& s, const Params& p) {
  const bool replace = replace_param(p);
  // With nothing to refresh the document stays as it is: no new snapshot, no undo step.
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const auto& sheets = (*d)->wb->sheets;
  if (std::none_of(sheets.begin(), sheets.end(), [](const auto& sh) { return !sh->pivots.empty(); }))
    return Json(JsonObject{{"errors", Json::array()}, {"refreshed", 0}});
  // All the tables are refreshed inside one edit, so they are kept or dropped together.
  return cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    std::uint64_t refreshed = 0;
    JsonArray errors;
    for (std::size_t i = 0; i < c.wb.sheets.size(); ++i) {
      const std::size_t count = c.wb.sheet(i).pivots.size();
      for (std::size_t k = 0; k < count; ++k) {
        // Copied before the refresh, which works on the same workbook, so that a failure can still
        // be reported under the table's name.
        const std::string name = c.wb.sheet(i).pivots[k].name;
        // A table that fails is listed and the loop goes on: with three tables and one failure the
        // reply has `refreshed` 2 and one entry in `errors`.
        auto r = ::quorvane::pivot::refresh(c, i, k, replace);
        // A refresh the budget stopped may have written half its report: the whole command
        // fails with the budget's message, and its edit is dropped.
        if (work::stopped()) return Err{other(work::current->stop_message())};
        if (r) ++refreshed;
        else errors.emplace_back(JsonObject{{"error", r.error()}, {"pivot", name}});
      }
    }
    if (refreshed > 0) c.full_recalc = true;
    return Json(JsonObject{{"errors", Json(std::move(errors))}, {"refreshed", refreshed}});
  });
}

Reply change_source(Session& s, const Params& p) {
  auto source = source_param(s, p.text("source"));
  if (!source) return Err{source.error()};
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // A trial read before the edit starts, so an unreadable source is reported in the reader's words
  // while the definition still names the old one.
  if (auto src = ::quorvane::pivot::read_source(*(*d)->wb, *source, at->sheet, true); !src) return Err{other(src.error())};
  const std::string text = *source;
  // Only the new source is read: a pivot table whose old source is gone can still be repointed.
  return update(
      s, *at, replace_param(p),
      [&](PivotTable& def, const ::quorvane::pivot::Source& src) -> Result<Json, EngineError> {
        // `src` is already the new source here, because its text is handed to update as the last
        // argument. The fields below are checked against its columns.
        def.source = text;
        JsonArray dropped;
        auto keep = [&](auto& list) {
          // The predicate also records what it erases, so the reply lists dropped fields in the
          // order rows, columns, values, filters. A column used in two areas is listed twice.
          std::erase_if(list, [&](const auto& e) {
            if (src.col(e.source_col)) return false;
            dropped.emplace_back(e.source_col);
            return true;
          });
        };
        keep(def.rows);
        keep(def.columns);
        keep(def.values);
        keep(def.filters);
        return Json(JsonObject{{"dropped", Json(std::move(dropped))}, {"source", text}});
      },
      text);
}

Reply delete_pivot(Session& s, const Params& p) {
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    // The indices were found before the edit began, so they are checked again against the workbook
    // being edited.
    if (at->sheet >= c.wb.sheets.size()) return Err{other("no such sheet")};
    if (at->pivot >= c.wb.sheet(at->sheet).pivots.size()) return Err{other(no_such_pivot)};
    // Charts refer to a pivot table by sheet name and table name, so both are copied while the
    // table still exists.
    const std::string sheet_name = c.wb.sheet(at->sheet).name;
    const std::string pivot_name = c.wb.sheet(at->sheet).pivots[at->pivot].name;
    for (std::size_t i = 0; i < c.wb.sheets.size(); ++i) {
      const auto& charts = c.wb.sheet(i).charts;
      // Looks through the charts read-only first, so that sheet_mut is called only for sheets with
      // a linked chart. Those charts stay and merely lose their link.
      if (std::none_of(charts.begin(), charts.end(), [&](const Chart& ch) {
            return ch.pivot && ::quorvane::pivot::links_to(*ch.pivot, sheet_name, pivot_name);
          }))
        continue;
      auto writable = c.sheet_mut(i);
      if (!writable) return Err{writable.error()};
      for (Chart& ch : (*writable)->charts)
        if (ch.pivot && ::quorvane::pivot::links_to(*ch.pivot, sheet_name, pivot_name)) ch.pivot.reset();
    }
    ::quorvane::pivot::clear_output(c, at->sheet, at->pivot);
    // The table's entry is erased only after clear_output has run, because that call finds the
    // table by its index. Erasing moves the later tables on the sheet down by one, so `at->pivot`
    // must not be used afterwards.
    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{sheet.error()};
    auto& pivots = (*sheet)->pivots;
    pivots.erase(pivots.begin() + static_cast<std::ptrdiff_t>(at->pivot));
    c.full_recalc = true;
    return Json::object();
  });
}

}  // namespace quorvane::cmd::pivot
