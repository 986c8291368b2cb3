// Restyling a format command's targets, and the active cell's style.
#include "engine/cmd/format/apply.h"

#include <utility>

#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::format {

Reply apply_style(Session& s, const Params& p, const style::StyleTweak& tweak) {
  // The edit's result carries only success or an error, so a restyle that worked answers with
  // empty JSON.
  auto done = edit(s, [&](Ctx& c) { return style::restyle(c, p.sheet(), p.ranges(), tweak); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Result<Style, EngineError> active_style(const Session& s) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  // An active index beyond the last sheet, as in a workbook without sheets, is reported as no
  // workbook before that sheet is looked up.
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const CellRef at = (*d)->selection.active;
  // The style is returned by value, so a toggling command can read it first and then edit the
  // workbook without holding a reference into its styles.
  return wb.styles.get(wb.sheet(wb.active_sheet).style_id(at.row, at.col));
}

}  // namespace quorvane::cmd::format
