// The report's form, totals, style and headers: one handler behind the layout command and its
// narrower entries.
#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/readers.h"

namespace quorvane::cmd::pivot {
namespace {

// The longest style name these commands store, in bytes.
constexpr std::size_t max_style_bytes = 64;

}  // namespace

Reply layout(Session& s, const Json& p) {
  std::optional<PivotLayout> form;
  std::optional<bool> subtotals_on;
  std::optional<bool> on_top;
  std::optional<std::string> style;
  std::optional<bool> rows_total, cols_total, headers;
  if (p.is_object()) {
    if (auto t = text_param(p, "layout")) {
      const std::string lower = ascii_lower(*t);
      if (lower == "compact") form = PivotLayout::Compact;
      else if (lower == "outline") form = PivotLayout::Outline;
      else if (lower == "tabular") form = PivotLayout::Tabular;
      else return Err{cmd::bad(own_id(&layout), "unknown layout `" + lower + "` (compact|outline|tabular)")};
    }
    if (const Json* v = p.get("subtotals")) {
      if (v->is_bool()) {
        subtotals_on = *v->as_bool();
      } else if (const std::string* t = v->as_string()) {
        const std::string lower = ascii_lower(*t);
        if (lower == "top" || lower == "bottom") {
          subtotals_on = true;
          on_top = lower == "top";
        } else if (lower == "none" || lower == "off") {
          subtotals_on = false;
        } else {
          return Err{cmd::bad(own_id(&layout), "unknown subtotals `" + lower + "` (top|bottom|none)")};
        }
      }
    }
    if (auto t = text_param(p, "style")) {
      if (t->size() > max_style_bytes) return Err{cmd::bad(own_id(&layout), "style name too long")};
      style = std::string(*t);
    }
    rows_total = flag_param(p, "grandTotalsRows");
    cols_total = flag_param(p, "grandTotalsCols");
    headers = flag_param(p, "showHeaders");
  }
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const ::quorvane::pivot::Source&) -> Result<Json, EngineError> {
    if (form) {
      def.layout = *form;
      if (*form == PivotLayout::Tabular) def.subtotals_top = false;
    }
    if (subtotals_on) def.subtotals = *subtotals_on;
    if (on_top) def.subtotals_top = *on_top;
    if (style) def.style = *style;
    if (rows_total) def.grand_totals_rows = *rows_total;
    if (cols_total) def.grand_totals_cols = *cols_total;
    if (headers) def.show_headers = *headers;
    const std::string_view shown = def.layout == PivotLayout::Compact   ? "compact"
                                   : def.layout == PivotLayout::Outline ? "outline"
                                                                        : "tabular";
    return Json(JsonObject{{"layout", shown}});
  });
}

Reply subtotals_adapter(Session& s, const Json& p) {
  const auto mode = text_param(p, "mode");
  return layout(s, with(p, "subtotals", Json(std::string(mode.value_or("top")))));
}

Reply grand_totals(Session& s, const Json& p) {
  Json params = p.is_object() ? p : Json::object();
  std::optional<bool> rows, cols;
  if (auto mode = text_param(params, "mode")) {
    const std::string lower = ascii_lower(*mode);
    if (lower == "on") rows = cols = true;
    else if (lower == "off") rows = cols = false;
    else if (lower == "rows") rows = true, cols = false;
    else if (lower == "cols" || lower == "columns") rows = false, cols = true;
    else return Err{cmd::bad(own_id(&grand_totals), "unknown mode `" + lower + "` (off|on|rows|columns)")};
  } else {
    rows = flag_param(params, "rows");
    cols = flag_param(params, "cols");
  }
  if (rows) params = with(params, "grandTotalsRows", Json(*rows));
  if (cols) params = with(params, "grandTotalsCols", Json(*cols));
  return layout(s, params);
}

}  // namespace quorvane::cmd::pivot
