// The block a Formulas-tab command works on.
#include "engine/cmd/formulas/handlers.h"

#include <string>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {

// `range` is a text read here: a list of ranges, of which the first counts.
Result<RangeRef, EngineError> active_block(const Session& s, const Params& p, Pick pick) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  if (auto text = p.text("range")) {
    const SheetSplit split = split_sheet(*text);
    if (split.sheet && !(wb.active_sheet < wb.sheets.size() && iequals_ascii(*split.sheet, wb.sheet(wb.active_sheet).name)))
      return Err{p.bad("`" + std::string(*text) + "` names a sheet other than the active one")};
    const std::string_view rest = split.rest;
    const std::string_view piece = rest.substr(0, rest.find(','));
    auto first = RangeRef::parse(piece);
    if (!first) return Err{p.bad("not a range: `" + std::string(piece) + "`")};
    return *first;
  }
  if (!doc.selection.ranges.empty())
    return pick == Pick::First ? doc.selection.ranges.front() : doc.selection.ranges.back();
  return RangeRef::cell(doc.selection.active);
}

}  // namespace quorvane::cmd::formulas
