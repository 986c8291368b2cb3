// The number-format commands: by menu name or code, the fixed codes, and one decimal more or less.
#include <string>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/number_codes.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::format {
namespace {

// Every target gets the code as it is, unchecked.
Reply set_fmt(Session& s, const Params& p, std::string_view code) {
  const NumFmt fmt(code);
  return apply_style(s, p, [&fmt](Style& st) { st.num_fmt = fmt; });
}

// The active cell's code moved by one decimal (+1 or -1), given to every target.
Reply decimals(Session& s, const Params& p, int step) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const CellRef at = (*d)->selection.active;
  const std::string code = adjust_decimals(wb.styles.get(sheet.style_id(at.row, at.col)).num_fmt.text(),
                                           sheet.value(at.row, at.col), step);
  return set_fmt(s, p, code);
}

}  // namespace

// `code` wins over `format`; the row requires one of the two.
Reply number_format(Session& s, const Params& p) {
  if (auto code = p.text("code")) return set_fmt(s, p, *code);
  return set_fmt(s, p, format_code_for(*p.text("format")));
}

// The code always carries the dollar sign; `symbol` changes nothing.
Reply accounting(Session& s, const Params& p) { return set_fmt(s, p, accounting_code); }
Reply percent(Session& s, const Params& p) { return set_fmt(s, p, "0%"); }
Reply comma(Session& s, const Params& p) { return set_fmt(s, p, comma_code); }
Reply increase_decimal(Session& s, const Params& p) { return decimals(s, p, +1); }
Reply decrease_decimal(Session& s, const Params& p) { return decimals(s, p, -1); }

}  // namespace quorvane::cmd::format
