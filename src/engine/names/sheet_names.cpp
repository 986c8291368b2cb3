// Pivot chart links.
#include "engine/names/sheet_names.h"

#include "core/sheet_name.h"
#include "core/text.h"

namespace quorvane::link {

std::string chart_link(std::string_view sheet, std::string_view pivot) {
  return quote_sheet(sheet, SheetQuoting::Link) + "!" + std::string(pivot);
}

std::optional<std::pair<std::string, std::string>> parse_chart_link(std::string_view text) {
  text = trim(text);
  // Drops a leading bracketed part, so "[Book1.xlsx]Sheet1!Pivot" reads as "Sheet1!Pivot"; without
  // a closing bracket only the "[" goes.
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    text.remove_prefix(close == std::string_view::npos ? 1 : close + 1);
  }
  // Splitting at the last "!" keeps one inside a quoted sheet name: "'A!B'!P" gives A!B and P.
  const auto bang = text.rfind('!');
  if (bang == std::string_view::npos) return std::nullopt;
  std::string_view sheet = trim(text.substr(0, bang));
  const std::string_view name = trim(text.substr(bang + 1));
  std::string sheet_name;
  // The length check stops a lone quote from counting as both the opening and the closing one.
  if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
    sheet = sheet.substr(1, sheet.size() - 2);
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      sheet_name += sheet[i];
      // Skips the second quote of a doubled pair, so 'It''s' becomes It's.
      if (sheet[i] == '\'' && i + 1 < sheet.size() && sheet[i + 1] == '\'') ++i;
    }
  } else {
    sheet_name = std::string(sheet);
  }
  if (sheet_name.empty() || name.empty()) return std::nullopt;
  return std::make_pair(std::move(sheet_name), std::string(name));
}

}  // namespace quorvane::link
