// Reading a worksheet's layout and view elements: sheet properties, views and panes, format
// defaults, column entries, merges, hyperlinks and sparkline groups.
#include "formats/xlsx/layout/sheet_layout.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/styles_read.h"

namespace quorvane::read {
namespace {

// The cells that the ranges of one hyperlinks element may fill, so a link over a whole column
// cannot fill the sheet's map with a million entries. Each hyperlink element still gets its first
// cell past the bound: the writer writes one element per cell, and a sheet with more linked cells
// than this must open with all of them.
constexpr std::uint64_t max_hyperlink_cells = 10'000;

bool explicitly(const El& el, std::string_view name, bool value) {
  const auto b = el.attr_bool(name);
  return b && *b == value;
}

std::optional<double> finite_attr(const El& el, std::string_view name) {
  const auto text = el.attr(name);
  if (!text) return std::nullopt;
  const auto v = xml::parse_f64(trim(*text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The text when it is exactly one A1 cell.
std::optional<CellRef> one_cell(std::string_view text) {
  const auto p = parse_a1_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  return CellRef{p->row, p->col};
}

}  // namespace

void read_sheet_pr(SheetIn& in, const El& el) {
  if (const El* tab = el.child("tabColor")) in.sheet.tab_color = read_color(*tab, in.imp.palette);
  // The sheet's own settings the model does not hold go back as written: above all the name a
  // macro project calls the sheet by (codeName), without which its code no longer finds the sheet.
  // What the writer derives (filterMode, from the filter's criteria) and what names cells (syncRef,
  // with its two flags) is left out.
  if (in.text) {
    static constexpr std::string_view held[] = {"codeName", "published", "enableFormatConditionsCalculation",
                                                "transitionEvaluation", "transitionEntry"};
    const raw::TreeText around{raw::ns_decls(in.text->root_tag)};
    std::string attrs = around.attrs(el, [](std::string_view name) {
      return std::find(std::begin(held), std::end(held), name) != std::end(held);
    });
    if (!attrs.empty()) in.text->set_aside.sheet_pr_attrs = std::move(attrs);
  }
  // Where an outline's summary rows and columns stand (summaryBelow, summaryRight) moves its
  // buttons: the settings go back as written.
  if (const El* outline = el.child("outlinePr"); outline && in.text && !outline->attrs.empty()) {
    const raw::TreeText around = raw::TreeText{raw::ns_decls(in.text->root_tag)}.inside(el);
    const std::string text = "<outlinePr" + around.attrs(*outline) + "/>";
    in.text->set_aside.outline_pr = around.self_contained(text);
  }
}

void apply_sheet_view(SheetView& out, const El& view) {
  out.show_gridlines = !explicitly(view, "showGridLines", false);
  out.show_headings = !explicitly(view, "showRowColHeaders", false);
  out.show_zeros = !explicitly(view, "showZeros", false);
  out.show_formulas = explicitly(view, "showFormulas", true);
  out.right_to_left = explicitly(view, "rightToLeft", true);
  const auto mode = view.attr("view");
  out.mode = mode == "pageBreakPreview" ? SheetViewMode::PageBreakPreview
             : mode == "pageLayout"     ? SheetViewMode::PageLayout
                                        : SheetViewMode::Normal;
  if (const auto zoom = view.attr_u32("zoomScale"))
    out.zoom = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*zoom, 10, 400));
  if (const auto tl = view.attr("topLeftCell"))
    if (const auto c = one_cell(*tl)) out.top_left = *c;

  const El* pane = view.child("pane");
  if (pane) {
    const auto state = pane->attr("state");
    if (state == "frozen" || state == "frozenSplit") {
      auto split = [&](std::string_view name, double cap) {
        const double v = pane->attr_f64(name).value_or(0.0);
        return saturating_cast<std::uint32_t>(std::min(std::max(v, 0.0), cap));
      };
      const std::uint32_t cols = split("xSplit", CellRef::max_col);
      const std::uint32_t rows = split("ySplit", CellRef::max_row);
      if (rows != 0 || cols != 0) {
        out.freeze = std::pair{rows, cols};
        if (const auto tl = pane->attr("topLeftCell"))
          if (const auto c = CellRef::parse(*tl)) out.top_left = *c;
      }
    }
  }
  const El* chosen = nullptr;
  const El* last = nullptr;
  const auto active = pane ? pane->attr("activePane") : std::nullopt;
  for (const El& sel : view.kids("selection")) {
    last = &sel;
    if (chosen) continue;
    const auto p = sel.attr("pane");
    if (active ? p == active : !p) chosen = &sel;
  }
  if (!chosen) chosen = last;
  if (chosen)
    if (const auto ac = chosen->attr("activeCell"))
      if (const auto c = CellRef::parse(*ac)) out.active = *c;
}

void read_sheet_views(SheetIn& in, const El& el) {
  const std::size_t seen = in.sheet_views_seen++;
  const El* view = el.child("sheetView");
  if (!view) return;
  apply_sheet_view(in.sheet.view, *view);
  if (!in.text) return;
  SheetViewMarkup markup;
  if (const El* pane = view->child("pane")) {
    const auto state = pane->attr("state");
    if (state != "frozen" && state != "frozenSplit") {
      // A plain split is no freeze and no part of the model; the window stays split as read.
      markup.split_pane = "<pane";
      for (const std::string_view name : {"xSplit", "ySplit", "topLeftCell", "activePane"})
        if (const auto v = pane->attr(name)) markup.split_pane += " " + std::string(name) + "=\"" + xml::esc_attr(*v) + "\"";
      markup.split_pane += " state=\"split\"/>";
    }
  }
  // The view as written, for what the model does not hold of it (where a frozen sheet's top rows
  // are scrolled to, the zoom of the other view modes, several selected ranges): written back
  // while the model's view settings are still those it gives.
  const std::vector<std::string_view> written = in.text->all("sheetViews");
  if (seen < written.size()) {
    std::vector<raw::NsDecl> scope = raw::ns_decls(in.text->root_tag);
    for (raw::NsDecl& d : raw::ns_decls(raw::start_tag(written[seen]))) scope.push_back(std::move(d));
    for (const raw::Child& c : raw::children(written[seen]))
      if (c.local == "sheetView") {
        markup.view = raw::self_contained(c.text, scope);
        break;
      }
  }
  if (markup.view.empty() && markup.split_pane.empty()) return;
  SheetView read;
  apply_sheet_view(read, *view);
  in.sheet.kept_view = Kept<SheetView, SheetViewMarkup>(read, std::move(markup));
}

void read_sheet_format_pr(SheetIn& in, const El& el) {
  Sheet& sh = in.sheet;
  const auto h = finite_attr(el, "defaultRowHeight");
  if (h && *h >= 0) sh.default_row_height = static_cast<float>(std::min(*h, 409.5) * 4.0 / 3.0);
  // Rows hidden by default take no room unless the file lists them; the rows it lists were given
  // sizes of their own while they were read. The height the file states is kept for the save.
  if (el.flag("zeroHeight", false)) {
    sh.default_row_height = 0;
    if (in.text)
      in.text->set_aside.zero_height =
          Kept<float, std::string>(sh.default_row_height, xml::num(h && *h > 0 ? std::min(*h, 409.5) : 0.0));
  }
  // A row that stated the size the reader assumed keeps it when the sheet's default is another
  // (15 pt rows on a 14.4 pt sheet); drawings read next are placed over the rows as they are.
  for (const RowsAtSize& run : in.rows_at_default)
    if (std::fabs(run.size - sh.default_row_height) > 0.5)
      for (std::uint32_t r = run.first;; ++r) {
        sh.rows[r].size = run.size;
        if (r == run.last) break;
      }
  // A default width of 0 hides every column the file does not list.
  if (const auto w = finite_attr(el, "defaultColWidth")) {
    if (*w >= 0) sh.default_col_width = *w > 0 ? col_width_px(*w) : 0.0f;
  } else if (const auto b = finite_attr(el, "baseColWidth")) {
    sh.default_col_width = static_cast<float>(std::ceil((std::clamp(*b, 0.0, 255.0) * 7.0 + 5.0) / 8.0) * 8.0);
  }
}

void read_cols(SheetIn& in, const El& el) {
  Sheet& sh = in.sheet;
  for (const El& col : el.kids("col")) {
    const auto min = col.attr_u32("min");
    const auto max = col.attr_u32("max");
    if (!min || !max || *min < 1 || *min > Sheet::col_limit || *max < *min) continue;
    const std::uint32_t last = std::min(*max, Sheet::col_limit);
    LineInfo info;
    if (const auto w = col.attr_f64("width"); w && std::isfinite(*w)) {
      const float size = *w <= 0 ? 0.0f : col_width_px(*w);
      if (col.flag("customWidth", false) || size != sh.default_col_width) info.size = size;
    }
    info.hidden = col.flag("hidden", false);
    info.outline = static_cast<std::uint8_t>(std::min<std::uint32_t>(col.attr_u32("outlineLevel").value_or(0), 7));
    info.collapsed = col.flag("collapsed", false);
    if (const auto s = col.attr_u32("style"); s && *s < in.imp.xf_styles.size() && in.imp.xf_styles[*s] != 0)
      info.style = in.imp.xf_styles[*s];
    const bool differs = info.size && *info.size != sh.default_col_width;
    if (!info.hidden && info.outline == 0 && !info.collapsed && !info.style && !differs) continue;
    for (std::uint32_t c = *min - 1; c < last; ++c) sh.cols[c] = info;
  }
}

void read_merge_cells(SheetIn& in, const El& el) {
  for (const El& m : el.kids("mergeCell")) {
    if (work::piece()) {
      in.fatal = budget_stop();
      return;
    }
    const auto ref = m.attr("ref");
    if (!ref) continue;
    const auto range = RangeRef::parse(*ref);
    if (range && !range->is_single()) in.sheet.merges.push_back(*range);
  }
}

void read_hyperlinks(SheetIn& in, const El& el) {
  std::uint64_t stored = 0;
  std::uint64_t unlinked = 0;  // links whose relationship the sheet lacks
  std::optional<CellRef> first_unlinked;
  for (const El& h : el.kids("hyperlink")) {
    if (work::piece()) {
      in.fatal = budget_stop();
      return;
    }
    const auto ref = h.attr("ref");
    const auto range = ref ? RangeRef::parse(*ref) : std::nullopt;
    if (!range) continue;
    std::string target;
    // An address its file stored as an external relationship stays one, whatever its form; "#..."
    // is a place in the workbook however it was stored, and is held as one.
    bool external = false;
    if (const auto id = h.attr("id")) {
      const auto rel = std::find_if(in.rels.begin(), in.rels.end(), [&](const Rel& r) { return r.id == *id; });
      if (rel != in.rels.end()) {
        std::string_view t = trim(rel->target);
        if (!t.empty() && t.front() == '#') {
          while (!t.empty() && t.front() == '#') t.remove_prefix(1);
          target = std::string(t);
        } else {
          target = rel->target;
          external = rel->external && !t.empty() && !shaped_as_address(t);
        }
      } else if (unlinked++ == 0) {
        first_unlinked = range->start;
      }
    }
    if (const auto loc = h.attr("location"); loc && !loc->empty()) {
      if (!target.empty()) {
        target += '#';
        target += *loc;
      } else {
        std::string_view l = *loc;
        while (!l.empty() && l.front() == '#') l.remove_prefix(1);
        target = std::string(l);
      }
    }
    // A link to nowhere still shows its screen tip over the cell.
    if (target.empty() && !h.attr("tooltip")) continue;
    Hyperlink link{target, std::nullopt, {}, external};
    if (const auto tip = h.attr("tooltip")) link.tooltip = std::string(*tip);
    if (const auto shown = h.attr("display")) link.display = Kept<std::string>(target, std::string(*shown));
    in.sheet.hyperlinks[range->start] = link;
    ++stored;
    for (std::uint32_t r = range->start.row; r <= range->end.row && stored < max_hyperlink_cells; ++r)
      for (std::uint32_t c = r == range->start.row ? range->start.col + 1 : range->start.col;
           c <= range->end.col && stored < max_hyperlink_cells; ++c, ++stored)
        in.sheet.hyperlinks[CellRef{r, c}] = link;
  }
  if (unlinked != 0)
    in.imp.ctx.warn("sheet \"" + in.sheet.name + "\": " + std::to_string(unlinked) +
                    (unlinked == 1 ? " link names a relationship" : " links name a relationship") +
                    " the sheet does not have (the first at " + first_unlinked->a1() +
                    "); the address was dropped");
}

namespace {

// One group's sparklines, as read from its element.
std::vector<Sparkline> sparklines_of(SheetIn& in, const El& group) {
  const auto type = group.attr("type");
  const SparklineKind kind = type == "stacked"  ? SparklineKind::WinLoss
                             : type == "column" ? SparklineKind::Column
                                                : SparklineKind::Line;
  const El* series = group.child("colorSeries");
  const Color color = series ? read_color(*series, in.imp.palette) : Color();
  const bool markers = group.flag("markers", false);
  const El* list = group.child("sparklines");
  std::vector<Sparkline> read;
  if (!list) return read;
  for (const El& sp : list->kids("sparkline")) {
    const El* sq = sp.child("sqref");
    const auto cell = sq ? one_cell(trim(sq->text)) : std::nullopt;
    if (!cell) continue;
    const El* f = sp.child("f");
    read.push_back(Sparkline{*cell, f ? std::string(trim(f->text)) : std::string(), kind, color, markers, {}});
  }
  return read;
}

// A group's sparklines appended to the sheet; with the group as written, each remembers it.
void add_sparkline_group(SheetIn& in, std::vector<Sparkline> read, std::string as_written) {
  if (read.empty()) return;
  std::shared_ptr<const SparklineGroupAsRead> as_read;
  if (!as_written.empty())
    as_read = std::make_shared<const SparklineGroupAsRead>(SparklineGroupAsRead{KeptText(std::move(as_written)), read});
  for (Sparkline& sp : read) {
    if (as_read) sp.kept = Kept<SparklineLook, std::shared_ptr<const SparklineGroupAsRead>>(sp.look(), as_read);
    in.sheet.sparklines.push_back(std::move(sp));
  }
}

}  // namespace

void read_sparkline_groups(SheetIn& in, const El& el) {
  for (const El& group : el.kids("sparklineGroup")) add_sparkline_group(in, sparklines_of(in, group), {});
}

void read_written_sparkline_groups(SheetIn& in) {
  if (!in.text) return;
  const std::vector<raw::NsDecl> root = raw::ns_decls(in.text->root_tag);
  const auto with = [](std::vector<raw::NsDecl> scope, std::string_view start_tag) {
    for (raw::NsDecl& d : raw::ns_decls(start_tag)) scope.push_back(std::move(d));
    return scope;
  };
  for (const std::string_view list : in.text->all("extLst")) {
    const auto in_list = with(root, raw::start_tag(list));
    for (const raw::Child& ext : raw::children(list)) {
      if (ext.local != "ext") continue;
      const auto in_ext = with(in_list, ext.start_tag);
      for (const raw::Child& groups : raw::children(ext.text)) {
        if (groups.local != "sparklineGroups") continue;
        const auto scope = with(in_ext, groups.start_tag);
        for (const raw::Child& group : raw::children(groups.text)) {
          if (group.local != "sparklineGroup") continue;
          // What the group makes is weighed before it is made: its text made self-contained, the
          // tree parsed from that (half as long again), and the sources of its sparklines, read
          // and remembered with the group (each as long as the list they are read from). So a
          // group of a long list stops the read before the list is parsed, not past the budget.
          if (ReadBudget::allocate(4 * group.text.size())) return;
          std::string text = raw::self_contained(group.text, scope);
          std::vector<Sparkline> read;
          // The tree goes before the group remembers its sparklines.
          if (const auto el = xml::parse(text)) read = sparklines_of(in, *el);
          add_sparkline_group(in, std::move(read), std::move(text));
        }
      }
    }
  }
}

}  // namespace quorvane::read
