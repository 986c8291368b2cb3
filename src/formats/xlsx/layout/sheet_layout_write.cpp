// Writing a worksheet's layout and view elements: sheet properties, dimension, views and panes,
// format defaults, column entries, merges, hyperlinks and the sparkline extension.
#include "formats/xlsx/layout/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/write_budget.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formula/printer.h"

namespace quorvane::write {
namespace {

constexpr std::uint64_t max_spill_walk = 1'000'000;

std::string width_text(double px) { return xml::num(col_width_file(px)); }

void grow(std::optional<RangeRef>& box, CellRef c) {
  box = box ? box->union_(RangeRef::cell(c)) : RangeRef::cell(c);
}

}  // namespace

void sheet_pr_xml(const SheetOut& so, std::string& s) {
  const Sheet& sh = so.sheet;
  const std::string* outline = sh.kept && sh.kept->outline_pr ? &*sh.kept->outline_pr : nullptr;
  const std::string* attrs = sh.kept && sh.kept->sheet_pr_attrs ? &*sh.kept->sheet_pr_attrs : nullptr;
  // A filter with criteria hides rows: readers learn so from the sheet's filter mode.
  const bool filtered = sh.autofilter && !sh.autofilter->criteria.empty();
  if (!sh.tab_color && !sh.print.fit_to && !outline && !attrs && !filtered) return;
  s += "<sheetPr";
  if (attrs) s += *attrs;
  if (filtered) s += " filterMode=\"1\"";
  s += ">";
  if (sh.tab_color) s += "<tabColor " + color_attrs(*sh.tab_color) + "/>";
  if (outline) s += *outline;
  if (sh.print.fit_to) s += "<pageSetUpPr fitToPage=\"1\"/>";
  s += "</sheetPr>";
}

void dimension_xml(const SheetOut& so, const std::map<CellRef, std::string>& header_names, std::string& s) {
  const Sheet& sh = so.sheet;
  std::optional<RangeRef> box = sh.cells.used_range();
  for (const auto& [at, name] : header_names) grow(box, at);
  // The cells a spilled array shows without a stored value of their own.
  for (const auto& [anchor, range] : sh.spill_ranges) {
    if (range.is_single()) continue;
    const Cell* c = sh.cells.get(anchor.row, anchor.col);
    if (!c || !c->formula || c->formula->array) continue;
    const std::uint64_t width = range.col_count();
    for (std::uint32_t r = range.start.row; r <= range.end.row; ++r) {
      if (std::uint64_t(r - range.start.row) * width >= max_spill_walk) break;
      for (auto it = sh.spilled_values.lower_bound(CellRef{r, range.start.col});
           it != sh.spilled_values.end() && it->first.row == r && it->first.col <= range.end.col; ++it) {
        const CellRef at = it->first;
        if (at == anchor) continue;
        if (std::uint64_t(r - range.start.row) * width + (at.col - range.start.col) >= max_spill_walk) break;
        const Cell* stored = sh.cells.get(at.row, at.col);
        if (!stored || (stored->value.is_empty() && !stored->formula)) grow(box, at);
      }
    }
  }
  s += "<dimension ref=\"" + (box ? box->a1() : std::string("A1")) + "\"/>";
}

namespace {

// The view as the file wrote it, while the model's view settings are still those it gives; the tab
// is marked selected or not as the save decides, and the view belongs to the one window written.
std::optional<std::string> view_as_read(const SheetOut& so) {
  const SheetViewMarkup* kept = so.sheet.kept_view.against(so.sheet.view).holding();
  if (!kept || kept->view.empty()) return std::nullopt;
  std::string text = kept->view;
  const std::string_view tag = raw::start_tag(text);
  const auto selected = raw::attr(tag, "tabSelected");
  const bool was_selected = selected && xml::parse_bool(*selected).value_or(false);
  if (so.is_active_tab != was_selected) text = raw::with_attr(text, "tabSelected", so.is_active_tab ? "1" : "0");
  if (raw::attr(raw::start_tag(text), "workbookViewId") != "0") text = raw::with_attr(text, "workbookViewId", "0");
  return text;
}

}  // namespace

void sheet_views_xml(const SheetOut& so, std::string& s) {
  const Sheet& sh = so.sheet;
  if (const auto as_read = view_as_read(so)) {
    s += "<sheetViews>" + *as_read + "</sheetViews>";
    return;
  }
  s += "<sheetViews><sheetView";
  if (so.is_active_tab) s += " tabSelected=\"1\"";
  if (!sh.view.show_gridlines) s += " showGridLines=\"0\"";
  if (!sh.view.show_headings) s += " showRowColHeaders=\"0\"";
  if (sh.view.show_formulas) s += " showFormulas=\"1\"";
  if (!sh.view.show_zeros) s += " showZeros=\"0\"";
  if (sh.view.right_to_left) s += " rightToLeft=\"1\"";
  if (sh.view.mode == SheetViewMode::PageLayout) s += " view=\"pageLayout\"";
  else if (sh.view.mode == SheetViewMode::PageBreakPreview) s += " view=\"pageBreakPreview\"";
  if (sh.view.zoom != 100 && sh.view.zoom >= 10 && sh.view.zoom <= 400) {
    const std::string z = std::to_string(sh.view.zoom);
    s += " zoomScale=\"" + z + "\" zoomScaleNormal=\"" + z + "\"";
  }
  const bool frozen = sh.view.freeze && (sh.view.freeze->first != 0 || sh.view.freeze->second != 0);
  if (!sh.view.freeze && sh.view.top_left != CellRef{}) s += " topLeftCell=\"" + sh.view.top_left.a1() + "\"";
  s += " workbookViewId=\"0\">";
  const std::string active = sh.view.active.a1();
  if (frozen) {
    const auto [rows, cols] = *sh.view.freeze;
    const char* pane = rows != 0 && cols != 0 ? "bottomRight" : rows != 0 ? "bottomLeft" : "topRight";
    s += "<pane";
    if (cols != 0) s += " xSplit=\"" + std::to_string(cols) + "\"";
    if (rows != 0) s += " ySplit=\"" + std::to_string(rows) + "\"";
    const CellRef tl{std::min(std::max(rows, sh.view.top_left.row), CellRef::max_row),
                     std::min(std::max(cols, sh.view.top_left.col), CellRef::max_col)};
    s += " topLeftCell=\"" + tl.a1() + "\" activePane=\"" + pane + "\" state=\"frozen\"/>";
    s += "<selection pane=\"" + std::string(pane) + "\" activeCell=\"" + active + "\" sqref=\"" + active + "\"/>";
  } else {
    // A split the file showed, until a command changes the panes.
    if (const auto read = sh.kept_view.against(sh.view); read && !sh.view.freeze) s += read.markup->split_pane;
    s += "<selection activeCell=\"" + active + "\" sqref=\"" + active + "\"/>";
  }
  s += "</sheetView></sheetViews>";
}

void sheet_format_pr_xml(const SheetOut& so, std::string& s) {
  const Sheet& sh = so.sheet;
  std::uint8_t row_level = 0, col_level = 0;
  for (const auto& [i, info] : sh.rows) row_level = std::max(row_level, info.outline);
  for (const auto& [i, info] : sh.cols) col_level = std::max(col_level, info.outline);
  // A sheet read without format defaults stays without them while it still has the defaults their
  // absence gives: readers then size its rows and columns by their own rules.
  if (sh.absent_format_defaults.against(sh.format_defaults()).holds && row_level == 0 && col_level == 0) return;
  s += "<sheetFormatPr";
  if (std::fabs(double(sh.default_col_width) - 64.0) > 0.01)
    s += " defaultColWidth=\"" + width_text(sh.default_col_width) + "\"";
  // Rows read as hidden by default take no room in the model; while they still take none, the
  // file says so again with the height it stated for the rows it lists.
  const std::string* hidden_rows = sh.kept ? sh.kept->zero_height.against(sh.default_row_height).holding() : nullptr;
  if (hidden_rows) {
    s += " defaultRowHeight=\"" + *hidden_rows + "\"";
    if (*hidden_rows != "15") s += " customHeight=\"1\"";
    s += " zeroHeight=\"1\"";
  } else {
    s += " defaultRowHeight=\"" + row_height_text(sh.default_row_height) + "\"";
    if (std::fabs(double(sh.default_row_height) - 20.0) > 0.01) s += " customHeight=\"1\"";
  }
  if (row_level != 0) s += " outlineLevelRow=\"" + std::to_string(row_level) + "\"";
  if (col_level != 0) s += " outlineLevelCol=\"" + std::to_string(col_level) + "\"";
  s += "/>";
}

void cols_xml(const SheetOut& so, std::string& s) {
  const Sheet& sh = so.sheet;
  const std::size_t style_count = so.book.styles.size();
  std::string body;
  auto same = [](const LineInfo& a, const LineInfo& b) {
    const bool size_same = a.size ? b.size && *a.size == *b.size : !b.size;
    return size_same && a.style == b.style && a.hidden == b.hidden && a.collapsed == b.collapsed &&
           a.custom == b.custom && a.outline == b.outline;
  };
  auto it = sh.cols.begin();
  while (it != sh.cols.end() && it->first <= CellRef::max_col) {
    auto end = std::next(it);
    std::uint32_t last = it->first;
    while (end != sh.cols.end() && end->first <= CellRef::max_col && end->first == last + 1 &&
           same(end->second, it->second)) {
      last = end->first;
      ++end;
    }
    const LineInfo& info = it->second;
    body += "<col min=\"" + std::to_string(it->first + 1) + "\" max=\"" + std::to_string(last + 1) + "\" width=\"" +
            width_text(info.size ? *info.size : sh.default_col_width) + "\"";
    if (info.style) body += " style=\"" + std::to_string(*info.style < style_count ? *info.style : 0) + "\"";
    if (info.hidden) body += " hidden=\"1\"";
    if (info.size) body += " customWidth=\"1\"";
    if (info.outline != 0) body += " outlineLevel=\"" + std::to_string(std::min<int>(info.outline, 7)) + "\"";
    if (info.collapsed) body += " collapsed=\"1\"";
    body += "/>";
    it = end;
  }
  if (!body.empty()) s += "<cols>" + body + "</cols>";
}

void merge_cells_xml(const SheetOut& so, std::string& s) {
  std::string body;
  std::size_t count = 0;
  for (const RangeRef& r : so.sheet.merges) {
    if (r.is_single()) continue;
    // Always two corners: other readers refuse a merge of whole rows or columns written "3:3".
    body += "<mergeCell ref=\"" + r.start.a1() + ":" + r.end.a1() + "\"/>";
    ++count;
  }
  if (count != 0) s += "<mergeCells count=\"" + std::to_string(count) + "\">" + body + "</mergeCells>";
}

void hyperlinks_xml(SheetOut& so, std::string& s) {
  std::string body;
  for (const auto& [at, link] : so.sheet.hyperlinks) {
    const std::string_view target = trim(link.target);
    if (target.empty() && !link.tooltip) continue;
    body += "<hyperlink ref=\"" + at.a1() + "\"";
    // The text the file gave the link, while it still leads where it did.
    const std::string* shown = link.display.against(link.target).holding();
    if (target.empty()) {
      // A screen tip alone: the link goes nowhere.
    } else if (link.external || is_external_target(target, so.book)) {
      const std::size_t hash = target.find('#');
      const bool split = hash != std::string_view::npos && hash != 0;
      const std::string_view address = split ? target.substr(0, hash) : target;
      body += " r:id=\"" + so.rels.add_external("hyperlink", address) + "\"";
      if (split) body += " location=\"" + xml::esc_attr(target.substr(hash + 1)) + "\"";
      if (shown) body += " display=\"" + xml::esc_attr(*shown) + "\"";
    } else {
      std::string_view place = target;
      while (!place.empty() && place.front() == '#') place.remove_prefix(1);
      const std::string text = xml::esc_attr(place);
      body += " location=\"" + text + "\" display=\"" + (shown ? xml::esc_attr(*shown) : text) + "\"";
    }
    if (link.tooltip) body += " tooltip=\"" + xml::esc_attr(*link.tooltip) + "\"";
    body += "/>";
  }
  if (!body.empty()) s += "<hyperlinks>" + body + "</hyperlinks>";
}

namespace {

// The sparklines are appended to the part's text in place: a formula of many megabytes is made
// once there, asked of the memory budget first (room_to_append), and weighed on the work's
// countdown. Each answers false once the budget stopped the save, having made nothing large.

bool append_sparkline(std::string& out, const Sheet& sh, const Sparkline& sp) {
  if (work::piece(sp.source.size()) || !room_to_append(out, sp.source.size() + 96)) return false;
  out += "<x14:sparkline><xm:f>";
  if (sp.source.find('!') == std::string::npos) {
    xml::append_esc(out, quote_sheet(sh.name));
    out += '!';
  }
  xml::append_esc(out, sp.source);
  out += "</xm:f><xm:sqref>";
  out += sp.cell.a1();
  out += "</xm:sqref></x14:sparkline>";
  return true;
}

// A group of its own, as a sparkline made here is written.
bool append_lone_group(std::string& out, const Sheet& sh, const Sparkline& sp) {
  out += "<x14:sparklineGroup displayEmptyCellsAs=\"gap\"";
  if (sp.kind == SparklineKind::Column) out += " type=\"column\"";
  else if (sp.kind == SparklineKind::WinLoss) out += " type=\"stacked\"";
  if (sp.markers) out += " markers=\"1\"";
  out += "><x14:colorSeries " + (sp.color.is_auto() ? std::string("rgb=\"FF376092\"") : color_attrs(sp.color)) + "/>";
  out += "<x14:sparklines>";
  if (!append_sparkline(out, sh, sp)) return false;
  out += "</x14:sparklines></x14:sparklineGroup>";
  return true;
}

// A group read from the file: as written while its sparklines are those read, else with its
// settings as written and the sparklines it now has. Nothing is appended when the group as read
// has no list of sparklines to put them in (`placed` false): the caller writes them alone.
bool append_read_group(std::string& out, const Sheet& sh, const SparklineGroupAsRead& group,
                       std::span<const Sparkline* const> members, bool& placed) {
  placed = false;
  const std::string_view xml = group.xml.markup();
  const bool as_read = members.size() == group.members.size() &&
                       std::equal(members.begin(), members.end(), group.members.begin(),
                                  [](const Sparkline* a, const Sparkline& b) { return *a == b; });
  if (as_read) {
    if (xml.empty()) return true;
    if (work::piece(xml.size()) || !room_to_append(out, xml.size())) return false;
    out += xml;
    placed = true;
    return true;
  }
  // The list is written under the prefixes the extension block binds; where the group's own start
  // tag binds one of them otherwise, the list binds it back, so that it keeps its namespaces.
  std::string decls;
  for (const raw::NsDecl& d : raw::ns_decls(raw::start_tag(xml))) {
    if (d.prefix == "x14" && d.uri != names::ns_x14) decls += " xmlns:x14=\"" + std::string(names::ns_x14) + "\"";
    if (d.prefix == "xm" && d.uri != names::ns_xm) decls += " xmlns:xm=\"" + std::string(names::ns_xm) + "\"";
  }
  for (const raw::Child& c : raw::children(xml))
    if (c.local == "sparklines") {
      const std::size_t at = static_cast<std::size_t>(c.text.data() - xml.data());
      out.append(xml.substr(0, at));
      out += "<x14:sparklines" + decls + ">";
      for (const Sparkline* sp : members)
        if (!append_sparkline(out, sh, *sp)) return false;
      out += "</x14:sparklines>";
      out.append(xml.substr(at + c.text.size()));
      placed = true;
      return true;
    }
  return true;
}

}  // namespace

void sparklines_xml(const SheetOut& so, std::string& s) {
  const Sheet& sh = so.sheet;
  if (sh.sparklines.empty()) return;
  // Groups in the order of their first sparklines; a sparkline whose look a command changed
  // leaves its group for one of its own.
  std::vector<std::pair<const SparklineGroupAsRead*, std::vector<const Sparkline*>>> groups;
  std::unordered_map<const SparklineGroupAsRead*, std::size_t> group_at;
  for (const Sparkline& sp : sh.sparklines) {
    const auto* read = sp.kept.against(sp.look()).holding();
    const SparklineGroupAsRead* g = read ? read->get() : nullptr;
    if (g && !g->members.empty()) {
      const auto [it, fresh] = group_at.emplace(g, groups.size());
      if (!fresh) {
        groups[it->second].second.push_back(&sp);
        continue;
      }
    } else {
      g = nullptr;
    }
    groups.emplace_back(g, std::vector<const Sparkline*>{&sp});
  }
  s += "<ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" xmlns:x14=\"" + std::string(names::ns_x14) +
       "\"><x14:sparklineGroups xmlns:xm=\"" + std::string(names::ns_xm) + "\">";
  for (const auto& [group, members] : groups) {
    bool placed = false;
    if (group && !append_read_group(s, sh, *group, members, placed)) return;
    if (placed) continue;
    for (const Sparkline* sp : members)
      if (!append_lone_group(s, sh, *sp)) return;
  }
  s += "</x14:sparklineGroups></ext>";
}

}  // namespace quorvane::write
