// Pivot chart links.
#include "engine/pivot/chart_links.h"

#include "core/sheet_name.h"
#include "core/text.h"

namespace quorvane::pivot {

std::string chart_link(std::string_view sheet, std::string_view pivot) {
  return quote_sheet(sheet, SheetQuoting::Link) + "!" + std::string(pivot);
}

std::optional<std::pair<std::string, std::string>> parse_chart_link(std::string_view text) {
  text = trim(text);
  // A leading bracketed part is dropped, so `[Book]Data!Sales` reads as `Data!Sales`; with no
  // closing bracket only the `[` goes.
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    text.remove_prefix(close == std::string_view::npos ? 1 : close + 1);
  }
  const SheetPrefix p = split_sheet_prefix(text);
  if (!p.sheet) return std::nullopt;
  std::string sheet_name = unquote_sheet(trim(*p.sheet));
  const std::string_view name = trim(p.rest);
  // Checked after trimming and unquoting, so a link with only blanks on either side of the "!" is
  // refused too.
  if (sheet_name.empty() || name.empty()) return std::nullopt;
  return std::make_pair(std::move(sheet_name), std::string(name));
}

}  // namespace quorvane::pivot
