// The block a Formulas-tab command works on.
#include "engine/cmd/formulas/handlers.h"

#include <string>

#include "core/text.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::formulas {

Result<RangeRef, EngineError> active_block(const Session& s, const Json& p, std::string_view id, Pick pick) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  if (auto text = str_param(p, "range")) {
    const SheetSplit split = split_sheet(*text);
    if (split.sheet && !(wb.active_sheet < wb.sheets.size() && iequals_ascii(*split.sheet, wb.sheet(wb.active_sheet).name)))
      return Err{bad(id, "`" + std::string(*text) + "` names a sheet other than the active one")};
    auto ranges = target_ranges(s, p);
    if (!ranges) return Err{ranges.error()};
    if (!ranges->empty()) return ranges->front();
  }
  if (!doc.selection.ranges.empty())
    return pick == Pick::First ? doc.selection.ranges.front() : doc.selection.ranges.back();
  return RangeRef::cell(doc.selection.active);
}

}  // namespace quorvane::cmd::formulas
