// Reading a worksheet's protection, protected ranges and page setup: print options, margins,
// paper and scaling, headers and footers, manual page breaks.
#include "formats/xlsx/page_setup/sheet_print.h"

#include "formats/xlsx/layout/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/text.h"
#include "formats/package/xml.h"

namespace quorvane::read {
namespace {

bool explicitly(const El& el, std::string_view name, bool value) {
  const auto b = el.attr_bool(name);
  return b && *b == value;
}

// The first 255 Unicode scalar values of a text.
std::string first_255(std::string_view s) {
  std::size_t i = 0, count = 0;
  while (i < s.size() && count < 255) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return std::string(s.substr(0, i));
}

// What a record does not hold goes back as it was read: every attribute but the ones it holds,
// known by their local names (the relationship id of a page setup, `r:id`, among them), and but the
// namespace declarations, which go back only as the kept attributes need them.
bool unmodelled(std::span<const std::string_view> modelled, std::string_view name) {
  return !xml::is_declaration(name) &&
         std::find(modelled.begin(), modelled.end(), xml::local_name(name)) == modelled.end();
}

// The declarations in force around an element of the worksheet's root.
raw::TreeText around(const SheetIn& in) { return raw::TreeText{in.text ? raw::ns_decls(in.text->root_tag) : std::vector<raw::NsDecl>{}}; }

}  // namespace

void read_sheet_protection(SheetIn& in, const El& el) {
  if (!explicitly(el, "sheet", true)) return;
  SheetProtection p;
  p.password = read_password(el, "");
  p.select_locked = !explicitly(el, "selectLockedCells", true);
  p.select_unlocked = !explicitly(el, "selectUnlockedCells", true);
  p.format_cells = explicitly(el, "formatCells", false);
  p.format_columns = explicitly(el, "formatColumns", false);
  p.format_rows = explicitly(el, "formatRows", false);
  p.insert_columns = explicitly(el, "insertColumns", false);
  p.insert_rows = explicitly(el, "insertRows", false);
  p.delete_columns = explicitly(el, "deleteColumns", false);
  p.delete_rows = explicitly(el, "deleteRows", false);
  p.sort = explicitly(el, "sort", false);
  p.autofilter = explicitly(el, "autoFilter", false);
  // The element as read beside the record: what the record does not hold (objects, scenarios,
  // insertHyperlinks, pivotTables, ...) goes back as written, an attribute of another namespace
  // with the declaration of its prefix.
  SheetProtection snapshot = p;
  p.kept = Kept<SheetProtection>(std::move(snapshot), around(in).attrs_declared(el, [](std::string_view name) {
    return !xml::is_declaration(name);
  }));
  in.sheet.protection = std::move(p);
}

void read_protected_ranges(SheetIn& in, const El& el) {
  for (const El& pr : el.kids("protectedRange")) {
    EditRange range;
    const std::string_view list = pr.attr("sqref").value_or("");
    std::size_t i = 0;
    while (i < list.size()) {
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == '\n' || list[i] == '\r')) ++i;
      std::size_t j = i;
      while (j < list.size() && list[j] != ' ' && list[j] != '\t' && list[j] != '\n' && list[j] != '\r') ++j;
      if (j > i)
        if (const auto r = RangeRef::parse(list.substr(i, j - i))) range.ranges.push_back(*r);
      i = j;
    }
    if (range.ranges.empty()) continue;
    range.password = read_password(pr, "");
    range.title = std::string(pr.attr("name").value_or(""));
    if (const auto sd = pr.attr("securityDescriptor")) range.security_descriptor = std::string(*sd);
    in.sheet.edit_ranges.push_back(std::move(range));
  }
}

void read_print_options(SheetIn& in, const El& el) {
  PrintSettings& p = in.sheet.print;
  p.gridlines = explicitly(el, "gridLines", true);
  p.headings = explicitly(el, "headings", true);
  p.center_h = explicitly(el, "horizontalCentered", true);
  p.center_v = explicitly(el, "verticalCentered", true);
}

void read_page_margins(SheetIn& in, const El& el) {
  static constexpr std::string_view names[6] = {"left", "right", "top", "bottom", "header", "footer"};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto text = el.attr(names[i]);
    if (!text) continue;
    const auto v = xml::parse_f64(trim(*text));
    if (!v || !std::isfinite(*v)) continue;
    in.sheet.print.margins[i] = static_cast<float>(std::clamp(*v, 0.0, 50.0));
  }
}

void read_page_setup(SheetIn& in, const El& el) {
  PrintSettings& p = in.sheet.print;
  if (el.attr("orientation") == "landscape") p.orientation = Orientation::Landscape;
  PageSetupMarkup read;
  if (const auto id = el.attr_u32("paperSize")) {
    if (const auto name = paper_name(*id)) p.paper = std::string(*name);
    else read.paper_code = *id;
  }
  // What the record does not hold goes back as it was read.
  static constexpr std::string_view modelled[] = {"paperSize", "scale", "fitToWidth", "fitToHeight", "orientation", "id"};
  read.attrs = around(in).attrs_declared(el, [&](std::string_view name) { return unmodelled(modelled, name); });
  if (read.paper_code || !read.attrs.empty()) p.kept_page_setup = Kept<std::string, PageSetupMarkup>(p.paper, std::move(read));
  // A scale outside what printing knows says nothing: other programs write 0 for "not set", which
  // clamped would print at 10%.
  if (const auto scale = el.attr_u32("scale"); scale && *scale >= 10 && *scale <= 400)
    p.scale = static_cast<std::uint16_t>(*scale);
  if (in.fit_to_page) {
    auto pages = [&](std::string_view name) {
      return static_cast<std::uint16_t>(std::min<std::uint32_t>(el.attr_u32(name).value_or(1), 32'767));
    };
    p.fit_to = std::pair{pages("fitToWidth"), pages("fitToHeight")};
  }
}

void read_without_page_setup(SheetIn& in) {
  PrintSettings& p = in.sheet.print;
  // Fit to page holds without the element, one page each way.
  if (in.fit_to_page) p.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 1};
  p.absent_page_setup = Kept<PageFields, Absent>(p.page_fields(), {});
}

void read_header_footer(SheetIn& in, const El& el) {
  PrintSettings& p = in.sheet.print;
  auto text = [&](std::string_view name) {
    const El* c = el.child(name);
    return c ? first_255(c->text) : std::string();
  };
  p.header = text("oddHeader");
  p.footer = text("oddFooter");
  p.even_header = text("evenHeader");
  p.even_footer = text("evenFooter");
  p.first_header = text("firstHeader");
  p.first_footer = text("firstFooter");
  p.different_first = explicitly(el, "differentFirst", true);
  p.different_odd_even = explicitly(el, "differentOddEven", true);
  p.hf_scale_with_doc = !explicitly(el, "scaleWithDoc", false);
  p.hf_align_with_margins = !explicitly(el, "alignWithMargins", false);
}

void read_breaks(SheetIn& in, const El& el, bool rows) {
  std::vector<std::uint32_t>& list = rows ? in.sheet.print.row_breaks : in.sheet.print.col_breaks;
  const std::uint32_t top = rows ? CellRef::max_row : CellRef::max_col;
  list.clear();
  for (const El& brk : el.kids("brk"))
    if (const auto id = brk.attr_u32("id"); id && *id >= 1 && *id <= top) list.push_back(*id);
}

}  // namespace quorvane::read
