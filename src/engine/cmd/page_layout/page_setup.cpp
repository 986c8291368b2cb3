// "pageLayout.pageSetup": every parameter is read and checked first, so a refusal changes
// nothing; then all of them are applied to the sheet's print settings in one edit.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_ref.h"
#include "core/num.h"
#include "core/text.h"
#include "engine/cmd/page_layout/page_layout.h"
#include "engine/bus/services.h"
#include "engine/print/header_footer.h"
#include "engine/print/options.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::page_layout {
namespace {

constexpr double max_margin = 20.0;  // inches
constexpr std::uint64_t max_fit_pages = 32'767;
constexpr std::size_t max_breaks = 1'026;
constexpr std::size_t max_text = 255;  // characters kept of a header or footer text

// A range-valued parameter: absent leaves the setting alone, `clear` removes it.
struct RangeChange {
  bool clear = false;
  std::optional<RangeRef> range;
  bool given() const { return clear || range.has_value(); }
};

struct Texts {
  std::string_view key;
  std::string_view bad_text;  // "{}" stands for the text as sent
  std::string_view bad_type;
};

// null or blank text clears; other text must name a range (a sheet prefix is ignored); a value
// of another type is refused.
Result<RangeChange, EngineError> range_change(const Params& args, const Texts& t) {
  if (!args.written(t.key)) return RangeChange{};
  if (args.null(t.key)) return RangeChange{.clear = true};
  const auto text = args.text(t.key);
  if (!text) return Err{args.bad(t.bad_type)};
  const std::string_view trimmed = trim(*text);
  if (trimmed.empty()) return RangeChange{.clear = true};
  auto r = RangeRef::parse(split_sheet(trimmed).rest);
  if (!r) {
    std::string message(t.bad_text);
    message.replace(message.find("{}"), 2, *text);
    return Err{args.bad(message)};
  }
  return RangeChange{.range = *r};
}

void sort_unique(std::vector<std::uint32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Row n (counted from 1) starts a new page before it; row 1 never can.
std::optional<std::vector<std::uint32_t>> row_breaks(const Params& p) {
  if (!p.given("rowBreaks")) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const Params& item : p.records("rowBreaks")) {
    if (out.size() == max_breaks) break;
    const auto n = item.whole("row");
    if (n && *n >= 2 && *n <= Sheet::row_limit) out.push_back(*n - 1);
  }
  sort_unique(out);
  return out;
}

// Column letters (blanks and "$" dropped; A is 1) or a whole number, counted from 1.
std::optional<std::uint64_t> column_number(const ColumnPick& c) {
  if (c.form == ColumnPick::Form::Offset) return c.index;
  if (c.form == ColumnPick::Form::Letters) return std::uint64_t{c.index} + 1;
  std::string_view t = trim(c.name);
  while (!t.empty() && t.front() == '$') t.remove_prefix(1);
  // Past XFD is no column: skipped like any other text.
  if (auto col = letters_to_col(t)) return std::uint64_t{*col} + 1;
  return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> col_breaks(const Params& p) {
  if (!p.given("colBreaks")) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const Params& item : p.records("colBreaks")) {
    if (out.size() == max_breaks) break;
    const auto col = item.column("column");
    const std::optional<std::uint64_t> n = col ? column_number(*col) : std::nullopt;
    if (n && *n >= 2 && *n <= Sheet::col_limit) out.push_back(static_cast<std::uint32_t>(*n - 1));
  }
  sort_unique(out);
  return out;
}

// Pages across or down: a whole number capped at 32,767; any other value of a written key is 0.
std::optional<std::uint16_t> fit_pages(const Params& p, std::string_view key) {
  if (!p.written(key)) return std::nullopt;
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(p.whole(key).value_or(0), max_fit_pages));
}

struct Setup {
  std::size_t sheet = 0;
  std::optional<Orientation> orientation;
  std::optional<std::string> paper;
  std::array<std::optional<float>, 6> margins;
  RangeChange title_rows, title_cols, print_area;
  std::optional<std::vector<std::uint32_t>> row_breaks, col_breaks;
  std::optional<std::uint16_t> scale;
  std::optional<std::uint16_t> fit_width, fit_height;
  std::optional<bool> fit_to_page;
  std::optional<std::string> header, footer;
  std::optional<bool> center_h, center_v, gridlines, headings;
};

// Null counts here: it clears a range and sets a page count to 0.
Result<Setup, EngineError> read_setup(const Params& args) {
  Setup out;
  out.sheet = args.sheet();
  if (auto o = args.choice<Orientation>("orientation")) out.orientation = *o;
  if (auto paper = args.spelling("paper")) out.paper = std::string(trim(*paper));
  const std::span<const Params> nested = args.records("margins");
  for (std::size_t i = 0; i < std::size(margin_keys); ++i) {
    std::optional<double> given;
    if (!nested.empty() && nested.front().shape() == Params::Shape::Object) given = nested.front().number(margin_keys[i]);
    // `header` and `footer` at the top level are a margin only when they are numbers.
    if (!given && i < 4) given = args.number(margin_keys[i]);
    if (!given && i >= 4)
      if (const Json* v = args.json(margin_keys[i]); v && v->is_number()) given = v->as_f64();
    if (!given) continue;
    const double inches = *given;
    if (inches < 0) {
      return Err{args.bad("margin `" + std::string(margin_keys[i]) + "` must be a non-negative number of inches")};
    }
    out.margins[i] = static_cast<float>(std::min(inches, max_margin));
  }
  auto rows = range_change(args, {"titleRows", "`titleRows` is not a row range: `{}`", R"(`titleRows` must be text like "1:2")"});
  if (!rows) return Err{rows.error()};
  out.title_rows = *rows;
  auto cols = range_change(args, {"titleCols", "`titleCols` is not a column range: `{}`", R"(`titleCols` must be text like "A:B")"});
  if (!cols) return Err{cols.error()};
  out.title_cols = *cols;
  auto area = range_change(args, {"printArea", "`printArea` is not a range: `{}`", R"(`printArea` must be a range like "A1:F50")"});
  if (!area) return Err{area.error()};
  out.print_area = *area;
  out.row_breaks = row_breaks(args);
  out.col_breaks = col_breaks(args);
  if (auto scale = args.number("scale")) out.scale = saturating_cast<std::uint16_t>(std::round(*scale));
  out.fit_width = fit_pages(args, "fitWidth");
  out.fit_height = fit_pages(args, "fitHeight");
  out.fit_to_page = args.flag("fitToPage");
  for (auto [key, text] : {std::pair{"header", &out.header}, std::pair{"footer", &out.footer}})
    if (const Json* v = args.json(key); v && v->is_string()) *text = std::string(quorvane::print::first_chars(*v->as_string(), max_text));
  out.center_h = args.flag("centerH");
  out.center_v = args.flag("centerV");
  out.gridlines = args.flag("gridlines");
  out.headings = args.flag("headings");
  return out;
}

void apply(const Setup& u, PrintSettings& ps) {
  // Through the setters: a sheet read without a page setup element or margins gets them once
  // they are set here.
  if (u.orientation) ps.set_orientation(*u.orientation);
  if (u.paper) ps.set_paper(*u.paper);
  for (std::size_t i = 0; i < u.margins.size(); ++i)
    if (u.margins[i]) ps.set_margin(i, *u.margins[i]);
  if (u.scale) ps.set_scale(*u.scale);
  if (u.fit_width || u.fit_height) {
    auto pages = ps.fit_to.value_or(std::pair<std::uint16_t, std::uint16_t>{1, 1});
    if (u.fit_width) pages.first = *u.fit_width;
    if (u.fit_height) pages.second = *u.fit_height;
    ps.set_fit_to(pages);
  }
  if (u.fit_to_page) ps.set_fit_to(*u.fit_to_page ? std::optional(std::pair<std::uint16_t, std::uint16_t>{1, 1}) : std::nullopt);
  if (u.center_h) ps.center_h = *u.center_h;
  if (u.center_v) ps.center_v = *u.center_v;
  if (u.gridlines) ps.gridlines = *u.gridlines;
  if (u.headings) ps.headings = *u.headings;
  if (u.header) ps.header = *u.header;
  if (u.footer) ps.footer = *u.footer;
  if (u.print_area.given())
    ps.set_print_areas(u.print_area.range ? std::vector<RangeRef>{*u.print_area.range} : std::vector<RangeRef>{});
  if (u.title_rows.given() || u.title_cols.given()) {
    auto rows = ps.title_rows;
    auto cols = ps.title_cols;
    if (u.title_rows.given())
      rows = u.title_rows.range ? std::optional(std::pair{u.title_rows.range->start.row, u.title_rows.range->end.row})
                                : std::nullopt;
    if (u.title_cols.given())
      cols = u.title_cols.range ? std::optional(std::pair{u.title_cols.range->start.col, u.title_cols.range->end.col})
                                : std::nullopt;
    ps.set_print_titles(rows, cols);
  }
  if (u.row_breaks) ps.row_breaks = *u.row_breaks;
  if (u.col_breaks) ps.col_breaks = *u.col_breaks;
}

}  // namespace

Reply page_setup(Session& s, const Params& p) {
  auto setup = read_setup(p);
  if (!setup) return Err{setup.error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(setup->sheet);
    if (!sheet) return Err{sheet.error()};
    apply(*setup, (*sheet)->print);
    return {};
  });
  if (!done) return Err{done.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  return to_json((*d)->wb->sheet(setup->sheet).print);
}

}  // namespace quorvane::cmd::page_layout
