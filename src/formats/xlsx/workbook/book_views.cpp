// The workbook's window as the file set it: kept from the workbook part and written back.
#include "formats/xlsx/workbook/book_views.h"

#include "core/text.h"

namespace quorvane {
namespace {

// The window's settings kept beside the active tab; none of them is held by the model, and no
// command changes them.
// The first tab the tab bar shows is kept apart: it must name a sheet the save writes.
constexpr std::string_view window_attrs[] = {
    "visibility", "minimized",   "showHorizontalScroll", "showVerticalScroll", "showSheetTabs",         "xWindow",
    "yWindow",    "windowWidth", "windowHeight",         "tabRatio",           "autoFilterDateGrouping"};

const PreservedWindow* kept_window(const Workbook& book) { return book.preserved && book.preserved->window ? &*book.preserved->window : nullptr; }

ActiveSheetAsRead active_now(const Workbook& book) {
  return ActiveSheetAsRead{book.active_sheet, book.sheets.size(),
                           book.active_sheet < book.sheets.size() ? book.sheet(book.active_sheet).name : std::string()};
}

}  // namespace

namespace read {

std::optional<PreservedWindow> keep_book_view(const El& workbook, std::span<const std::optional<std::size_t>> positions,
                                         std::span<const std::optional<std::size_t>> chartsheets,
                                         const Workbook& book) {
  const El* views = workbook.child("bookViews");
  const El* view = views ? views->child("workbookView") : nullptr;
  if (!view) return std::nullopt;
  PreservedWindow out;
  for (const std::string_view name : window_attrs)
    if (const auto v = view->attr(name)) out.attrs += " " + std::string(name) + "=\"" + xml::esc_attr(*v) + "\"";
  out.first_sheet = view->attr_u32("firstSheet");

  const std::size_t tab = view->attr_u32("activeTab").value_or(0);
  if (book.active_sheet < book.sheets.size()) {
    std::optional<std::size_t> chartsheet;
    bool kept = true;
    if (tab < chartsheets.size() && chartsheets[tab]) chartsheet = *chartsheets[tab];
    else if (!(tab < positions.size() && positions[tab] && *positions[tab] == book.active_sheet &&
               book.sheet(book.active_sheet).visibility != Visibility::Visible))
      kept = false;  // a sheet shown, which the save makes active anyway
    if (kept) out.active_tab = Kept<ActiveSheetAsRead, std::optional<std::size_t>>(active_now(book), chartsheet);
  }
  if (out.attrs.empty() && !out.first_sheet && !out.active_tab) return std::nullopt;
  return out;
}

}  // namespace read

ActiveTab active_tab(const Workbook& book) {
  if (const PreservedWindow* w = kept_window(book))
    if (const auto* chartsheet = w->active_tab.against(active_now(book)).holding()) {
      if (!*chartsheet) return ActiveTab{book.active_sheet, std::nullopt};
      if (**chartsheet < book.chartsheets.size()) return ActiveTab{book.active_sheet, *chartsheet};
    }
  if (book.active_sheet < book.sheets.size() && book.sheet(book.active_sheet).visibility == Visibility::Visible)
    return ActiveTab{book.active_sheet, std::nullopt};
  for (std::size_t i = 0; i < book.sheets.size(); ++i)
    if (book.sheet(i).visibility == Visibility::Visible) return ActiveTab{i, std::nullopt};
  return ActiveTab{};
}

std::string book_views_xml(const Workbook& book, std::size_t position, std::size_t sheet_count) {
  std::string s = "<bookViews><workbookView";
  if (const PreservedWindow* w = kept_window(book)) {
    s += w->attrs;
    if (w->first_sheet && *w->first_sheet < sheet_count) s += " firstSheet=\"" + std::to_string(*w->first_sheet) + "\"";
  }
  return s + " activeTab=\"" + std::to_string(position) + "\"/></bookViews>";
}

}  // namespace quorvane
