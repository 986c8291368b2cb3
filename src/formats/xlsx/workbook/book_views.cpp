// The workbook's window as the file set it: kept from the workbook part and written back.
#include "formats/xlsx/workbook/book_views.h"

#include <charconv>

#include "core/text.h"

namespace quorvane {
namespace {

constexpr std::string_view kept_book_view = "workbookView";
constexpr std::string_view kept_first_sheet = "firstSheet";
constexpr std::string_view kept_active_tab = "activeTab";

// The window's settings kept beside the active tab; none of them is held by the model, and no
// command changes them.
// The first tab the tab bar shows is kept apart: it must name a sheet the save writes.
constexpr std::string_view window_attrs[] = {
    "visibility", "minimized",   "showHorizontalScroll", "showVerticalScroll", "showSheetTabs",         "xWindow",
    "yWindow",    "windowWidth", "windowHeight",         "tabRatio",           "autoFilterDateGrouping"};

// The kept active tab: "sheet count chartsheet name", the chart sheet "-" for none.
struct ActiveAsRead {
  std::size_t sheet = 0;
  std::size_t count = 0;
  std::optional<std::size_t> chartsheet;
  std::string name;
};

std::string encode_active(const ActiveAsRead& a) {
  return std::to_string(a.sheet) + " " + std::to_string(a.count) + " " +
         (a.chartsheet ? std::to_string(*a.chartsheet) : std::string("-")) + " " + a.name;
}

std::optional<std::size_t> leading_number(std::string_view& text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(0, space);
  text.remove_prefix(space + 1);
  std::size_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::optional<ActiveAsRead> decode_active(std::string_view text) {
  ActiveAsRead a;
  const auto sheet = leading_number(text);
  const auto count = leading_number(text);
  if (!sheet || !count) return std::nullopt;
  a.sheet = *sheet;
  a.count = *count;
  if (text.starts_with("- ")) {
    text.remove_prefix(2);
  } else {
    const auto k = leading_number(text);
    if (!k) return std::nullopt;
    a.chartsheet = *k;
  }
  a.name = std::string(text);
  return a;
}

const PreservedXml* kept_in_book(const Workbook& book, std::string_view name) {
  if (!book.kept) return nullptr;
  for (const PreservedXml& x : book.kept->xml)
    if (x.name == name) return &x;
  return nullptr;
}

}  // namespace

namespace read {

std::vector<PreservedXml> keep_book_view(const El& workbook, std::span<const std::optional<std::size_t>> positions,
                                         std::span<const std::optional<std::size_t>> chartsheets,
                                         const Workbook& book) {
  std::vector<PreservedXml> out;
  const El* views = workbook.child("bookViews");
  const El* view = views ? views->child("workbookView") : nullptr;
  if (!view) return out;
  std::string attrs;
  for (const std::string_view name : window_attrs)
    if (const auto v = view->attr(name)) attrs += " " + std::string(name) + "=\"" + xml::esc_attr(*v) + "\"";
  if (!attrs.empty()) out.push_back(PreservedXml{std::string(kept_book_view), std::move(attrs)});
  if (const auto first = view->attr_u32("firstSheet"))
    out.push_back(PreservedXml{std::string(kept_first_sheet), std::to_string(*first)});

  const std::size_t tab = view->attr_u32("activeTab").value_or(0);
  if (book.active_sheet >= book.sheets.size()) return out;
  ActiveAsRead a{book.active_sheet, book.sheets.size(), std::nullopt, book.sheet(book.active_sheet).name};
  if (tab < chartsheets.size() && chartsheets[tab]) {
    a.chartsheet = *chartsheets[tab];
  } else if (!(tab < positions.size() && positions[tab] && *positions[tab] == book.active_sheet &&
               book.sheet(book.active_sheet).visibility != Visibility::Visible)) {
    return out;  // a sheet shown, which the save makes active anyway
  }
  out.push_back(PreservedXml{std::string(kept_active_tab), encode_active(a)});
  return out;
}

}  // namespace read

ActiveTab active_tab(const Workbook& book) {
  if (const PreservedXml* kept = kept_in_book(book, kept_active_tab))
    if (const auto a = decode_active(kept->xml);
        a && a->sheet == book.active_sheet && a->count == book.sheets.size() && a->sheet < book.sheets.size() &&
        book.sheet(a->sheet).name == a->name) {
      if (!a->chartsheet) return ActiveTab{a->sheet, std::nullopt};
      if (*a->chartsheet < book.chartsheets.size()) return ActiveTab{a->sheet, a->chartsheet};
    }
  if (book.active_sheet < book.sheets.size() && book.sheet(book.active_sheet).visibility == Visibility::Visible)
    return ActiveTab{book.active_sheet, std::nullopt};
  for (std::size_t i = 0; i < book.sheets.size(); ++i)
    if (book.sheet(i).visibility == Visibility::Visible) return ActiveTab{i, std::nullopt};
  return ActiveTab{};
}

std::string book_views_xml(const Workbook& book, std::size_t position, std::size_t sheet_count) {
  std::string s = "<bookViews><workbookView";
  if (const PreservedXml* kept = kept_in_book(book, kept_book_view)) s += kept->xml;
  if (const PreservedXml* first = kept_in_book(book, kept_first_sheet))
    if (const auto k = xml::parse_u32(first->xml); k && *k < sheet_count) s += " firstSheet=\"" + first->xml + "\"";
  return s + " activeTab=\"" + std::to_string(position) + "\"/></bookViews>";
}

}  // namespace quorvane
