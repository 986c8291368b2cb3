// The workbook's window as the file set it: kept from the workbook part and written back.
#include "formats/xlsx/workbook/book_views.h"

#include <algorithm>

#include "core/text.h"
#include "formats/xlsx/sheets/sheet_text.h"

namespace quorvane {
namespace {

// The window's settings kept beside the active tab; none of them is held by the model, and no
// command changes them.
// The first tab the tab bar shows is kept apart: it must name a sheet the save writes.
constexpr std::string_view window_attrs[] = {
    "visibility", "minimized",   "showHorizontalScroll", "showVerticalScroll", "showSheetTabs",         "xWindow",
    "yWindow",    "windowWidth", "windowHeight",         "tabRatio",           "autoFilterDateGrouping"};

const KeptWindow* kept_window(const Workbook& book) { return book.kept && book.kept->window ? &*book.kept->window : nullptr; }

ActiveSheetAsRead active_now(const Workbook& book) {
  return ActiveSheetAsRead{book.active_sheet, book.sheets.size(),
                           book.active_sheet < book.sheets.size() ? book.sheet(book.active_sheet).name : std::string()};
}

}  // namespace

namespace read {

std::optional<KeptWindow> keep_book_view(const El& workbook, std::span<const std::optional<std::size_t>> positions,
                                         std::span<const std::optional<std::size_t>> chartsheets,
                                         const Workbook& book) {
  const El* views = workbook.child("bookViews");
  const El* view = views ? views->child("workbookView") : nullptr;
  if (!view) return std::nullopt;
  KeptWindow out;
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

std::optional<KeptBookViews> keep_custom_views(const El& workbook) {
  const El* views = workbook.child("customWorkbookViews");
  if (!views) return std::nullopt;
  const raw::TreeText in = raw::TreeText{}.inside(workbook).inside(*views);
  KeptBookViews out;
  out.element = "<customWorkbookViews>";
  bool any = false;
  // A view is its attributes; its extension list, if any, says nothing readers show.
  for (const El& v : views->kids("customWorkbookView")) {
    out.element += "<customWorkbookView" + in.attrs_declared(v) + "/>";
    any = true;
  }
  if (!any) return std::nullopt;
  out.element += "</customWorkbookViews>";
  if (const El* sheets = workbook.child("sheets"))
    for (const El& sh : sheets->kids("sheet"))
      if (const auto id = sh.attr("sheetId")) out.sheets.emplace_back(std::string(*id), std::string(sh.attr("name").value_or("")));
  return out;
}

}  // namespace read

ActiveTab active_tab(const Workbook& book) {
  if (const KeptWindow* w = kept_window(book))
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
  if (const KeptWindow* w = kept_window(book)) {
    s += w->attrs;
    if (w->first_sheet && *w->first_sheet < sheet_count) s += " firstSheet=\"" + std::to_string(*w->first_sheet) + "\"";
  }
  return s + " activeTab=\"" + std::to_string(position) + "\"/></bookViews>";
}

std::string custom_views_xml(const Workbook& book,
                             const std::function<std::optional<std::size_t>(std::string_view name)>& sheet_id) {
  // A view that shows no sheet settings of its own (no sheet keeps views) still names a window,
  // the sheet it opens on and how it prints: it goes back whether sheets keep views or not.
  if (!book.kept || !book.kept->custom_views) return {};
  const KeptBookViews& views = *book.kept->custom_views;
  std::string s(raw::start_tag(views.element));
  for (const raw::Child& v : raw::children(views.element)) {
    const std::string_view id = raw::attr(v.start_tag, "activeSheetId").value_or("");
    // The worksheet that was read under that id, wherever it stands and whatever its name now;
    // else the sheet of that name (a chart sheet).
    std::optional<std::size_t> now;
    for (std::size_t i = 0; i < book.sheets.size() && !now; ++i)
      if (const auto& k = book.sheets[i]->kept; k && k->sheet_id == id) now = i + 1;
    for (const auto& [read_id, name] : views.sheets)
      if (!now && read_id == id) now = sheet_id(name);
    s += raw::with_attr(v.text, "activeSheetId", std::to_string(now.value_or(1)));
  }
  return s + "</customWorkbookViews>";
}

}  // namespace quorvane
