// The workbook's window as the file set it: the tab shown first and the window's own settings
// (scroll bars, the tab bar, its place and size), read and kept for the save.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/package/xml.h"
#include "model/kept_content/content.h"
#include "model/workbook.h"

namespace quorvane {

// The tab a save shows first: a worksheet by its index, or a kept chart sheet by its index in
// `Workbook::chartsheets` (no worksheet is then selected).
struct ActiveTab {
  std::size_t sheet = 0;
  std::optional<std::size_t> chartsheet;
};

namespace read {

// The first workbookView of the workbook part, kept: its settings beside the active tab, and the
// active tab itself when the model cannot show it (a chart sheet, or a sheet not shown) together
// with the sheet the model made active instead. `positions` and `chartsheets` give each sheet of
// the file's list its worksheet or chart sheet index; `book` holds the sheets read.
std::optional<KeptWindow> keep_book_view(const El& workbook, std::span<const std::optional<std::size_t>> positions,
                                         std::span<const std::optional<std::size_t>> chartsheets,
                                         const Workbook& book);

// The workbook's custom views (customWorkbookViews) as written, with the sheet ids and names of
// the file's sheets; none without them.
std::optional<KeptBookViews> keep_custom_views(const El& workbook);

}  // namespace read

// The active tab: as read while the model's active sheet is still the one the file gave it (the
// same index, name and number of sheets); otherwise the active sheet when it is shown, else the
// first sheet shown, else the first sheet.
ActiveTab active_tab(const Workbook& book);

// The bookViews element: the window's settings as read (a first tab past the last is left out)
// and `position`, the active tab's place among the `sheet_count` sheets written.
std::string book_views_xml(const Workbook& book, std::size_t position, std::size_t sheet_count);

// The customWorkbookViews element kept, while a sheet keeps views for them to show (the views of
// each sheet are its own: an edit may drop them). Each view names the sheet it shows first by the
// id this save gives it: the worksheet read under the view's id (`KeptContent::sheet_id`), else the
// sheet of the name read under it (`sheet_id` gives a name's id), else the first sheet.
std::string custom_views_xml(const Workbook& book,
                             const std::function<std::optional<std::size_t>(std::string_view name)>& sheet_id);

}  // namespace quorvane
