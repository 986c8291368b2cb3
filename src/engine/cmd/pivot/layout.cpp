// The report's form, totals, style and headers: one handler behind the layout command and its
// narrower entries.
#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::pivot {
namespace {

// The longest style name these commands store, in bytes.
constexpr std::size_t max_style_bytes = 64;


// The change the layout parameters ask for; a style longer than the limit is refused.
Result<LayoutChange, EngineError> layout_change(const Params& p) {
  LayoutChange out;
  if (auto form = p.choice<PivotLayout>("layout")) out.form = *form;
  if (!p.has("subtotals")) {
    // The Subtotals command says where they go with its `mode`.
  } else if (auto on = p.flag("subtotals")) {
    out.subtotals_on = *on;
  } else if (auto place = p.choice<SubtotalPlace>("subtotals")) {
    out.subtotals_on = *place == SubtotalPlace::Top || *place == SubtotalPlace::Bottom;
    if (*out.subtotals_on) out.on_top = *place == SubtotalPlace::Top;
  }
  if (auto t = p.text("style")) {
    if (t->size() > max_style_bytes) return Err{p.bad("style name too long")};
    out.style = std::string(*t);
  }
  out.rows_total = p.flag("grandTotalsRows");
  out.cols_total = p.flag("grandTotalsCols");
  out.headers = p.flag("showHeaders");
  return out;
}

// The change on the pivot table the parameters address.
Reply change_layout(Session& s, const Params& p, const LayoutChange& change) {
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const ::quorvane::pivot::Source&) -> Result<Json, EngineError> {
    if (change.form) {
      def.layout = *change.form;
      if (*change.form == PivotLayout::Tabular) def.subtotals_top = false;
    }
    if (change.subtotals_on) def.subtotals = *change.subtotals_on;
    if (change.on_top) def.subtotals_top = *change.on_top;
    if (change.style) def.style = *change.style;
    if (change.rows_total) def.grand_totals_rows = *change.rows_total;
    if (change.cols_total) def.grand_totals_cols = *change.cols_total;
    if (change.headers) def.show_headers = *change.headers;
    return Json(JsonObject{{"layout", layouts[def.layout]}});
  });
}

}  // namespace

Reply layout(Session& s, const Params& p) {
  auto change = layout_change(p);
  if (!change) return Err{change.error()};
  return change_layout(s, p, *change);
}

// `mode` is where the subtotals go (top without one); "none" and "off" turn them off.
Reply subtotals_adapter(Session& s, const Params& p) {
  auto change = layout_change(p);
  if (!change) return Err{change.error()};
  const SubtotalPlace mode = p.choice<SubtotalPlace>("mode").value_or(SubtotalPlace::Top);
  change->subtotals_on = mode == SubtotalPlace::Top || mode == SubtotalPlace::Bottom;
  change->on_top = *change->subtotals_on ? std::optional<bool>(mode == SubtotalPlace::Top) : std::nullopt;
  return change_layout(s, p, *change);
}

// `mode` sets both grand totals; without one, `rows` and `cols` set each.
Reply grand_totals(Session& s, const Params& p) {
  auto change = layout_change(p);
  if (!change) return Err{change.error()};
  std::optional<bool> rows, cols;
  if (auto mode = p.choice<TotalsMode>("mode")) {
    rows = *mode == TotalsMode::On || *mode == TotalsMode::Rows;
    cols = *mode == TotalsMode::On || *mode == TotalsMode::Columns;
  } else {
    rows = p.flag("rows");
    cols = p.flag("cols");
  }
  if (rows) change->rows_total = *rows;
  if (cols) change->cols_total = *cols;
  return change_layout(s, p, *change);
}

}  // namespace quorvane::cmd::pivot
