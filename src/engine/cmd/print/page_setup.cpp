// "pageLayout.pageSetup": every parameter is read and checked first, so a refusal changes
// nothing; then all of them are applied to the sheet's print settings in one edit.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/num.h"
#include "core/text.h"
#include "engine/cmd/print/handlers.h"
#include "engine/edit/edit.h"
#include "engine/print/header_footer.h"
#include "engine/print/options.h"
#include "engine/session.h"
#include "engine/typed/params.h"
#include "engine/typed/readers.h"

namespace quorvane::cmd::print {
namespace {

// Turns the page setup parameters into a Setup of optional values, then copies those present onto
// one sheet's PrintSettings. page_setup calls read_setup, whose helpers parse ranges, breaks and
// page counts; apply runs inside edit only once that has succeeded. An empty optional means the
// request left that setting out, so a call can change a single margin. The reply is read back from
// the document after the edit. The order of the six margin names fixes the index order of the
// margins in both structures.
constexpr std::string_view margin_keys[] = {"left", "right", "top", "bottom", "header", "footer"};
constexpr double max_margin = 20.0;  // inches
// Small enough that the cast to 16 bits in fit_pages cannot wrap.
constexpr std::uint64_t max_fit_pages = 32'767;
// Counted while the entries are collected, before duplicates are removed.
constexpr std::size_t max_breaks = 1'026;
constexpr std::size_t max_text = 255;  // characters kept of a header or footer text

// A range-valued parameter: absent leaves the setting alone, `clear` removes it.
struct RangeChange {
  bool clear = false;
  // Empty whenever `clear` is set, so apply can assign it straight to an optional setting.
  std::optional<RangeRef> range;
  bool given() const { return clear || range.has_value(); }
};

// What differs between the three range parameters, so that range_change can serve title rows,
// title columns and the print area alike.
struct Texts {
  std::string_view key;
  std::string_view bad_text;  // "{}" stands for the text as sent
  std::string_view bad_type;
};

// null or blank text clears; other text must name a range (a sheet prefix is ignored).
Result<RangeChange, EngineError> range_change(const Params& args, const Texts& t) {
  const Json* v = args.raw().get(t.key);
  if (!v) return RangeChange{};
  if (v->is_null()) return RangeChange{.clear = true};
  if (!v->is_string()) return Err{args.bad(t.bad_type)};
  const std::string& text = *v->as_string();
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return RangeChange{.clear = true};
  auto r = RangeRef::parse(split_sheet(trimmed).rest);
  if (!r) {
    std::string message(t.bad_text);
    // `bad_text` must contain "{}": without it find returns npos and replace throws
    // std::out_of_range. The text goes in as sent, untrimmed, so the user recognises it.
    message.replace(message.find("{}"), 2, text);
    return Err{args.bad(message)};
  }
  return RangeChange{.range = *r};
}

// A whole number of at least 0 as a JSON number or as decimal digits (an optional "+" first).
std::optional<std::uint64_t> whole_number(const Json& v) {
  // A negative number is of another kind and is no string either, so it ends as none on the next
  // line.
  if (v.kind() == Json::Kind::UInt) return v.as_u64();
  if (!v.is_string()) return std::nullopt;
  std::string_view t = trim(*v.as_string());
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capping at 2^40 on each digit keeps n * 10 + 9 far inside 64 bits. A string of thirty digits
    // therefore stays at the cap and fails the row limit, where a wrapped value might have looked
    // like a valid row.
    n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), std::uint64_t{1} << 40);
  }
  return n;
}

// A column named by one to three letters, after any "$"; 1 for A.
std::optional<std::uint64_t> column_name(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string_view t = trim(*v.as_string());
  while (!t.empty() && t.front() == '$') t.remove_prefix(1);
  // Three letters at most also keeps the sum below small: "ZZZ" is 18,278.
  if (t.empty() || t.size() > 3) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    const char up = ascii_upper(c);
    if (up < 'A' || up > 'Z') return std::nullopt;
    // Base 26 with digits 1 to 26 and no zero: "Z" is 26, "AA" is 1 * 26 + 1 = 27 and "ab" is 1 *
    // 26 + 2 = 28.
    n = n * 26 + static_cast<std::uint64_t>(up - 'A' + 1);
  }
  return n;
}

// Sorting comes first because std::unique drops only neighbouring duplicates.
void sort_unique(std::vector<std::uint32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Row n (counted from 1) starts a new page before it; row 1 never can.
std::optional<std::vector<std::uint32_t>> row_breaks(const Json& p) {
  const Json* v = p.get("rowBreaks");
  // None keeps the sheet's breaks. An empty array passes this test and gives an empty list, which
  // removes them all.
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const Json& e : *v->as_array()) {
    if (out.size() == max_breaks) break;
    const auto n = whole_number(e);
    // Stored as an index counted from 0, so row 5 becomes 4. Entries that are not numbers or lie
    // out of range are skipped, not refused.
    if (n && *n >= 2 && *n <= Sheet::row_limit) out.push_back(static_cast<std::uint32_t>(*n - 1));
  }
  sort_unique(out);
  return out;
}

// Works as row_breaks does, except that a column may be named by letters or by a number: "C" and 3
// both store 2.
std::optional<std::vector<std::uint32_t>> col_breaks(const Json& p) {
  const Json* v = p.get("colBreaks");
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const Json& e : *v->as_array()) {
    if (out.size() == max_breaks) break;
    std::optional<std::uint64_t> n = column_name(e);
    // Only a JSON number gets this second chance; the string "3" is skipped here, though
    // row_breaks would accept it.
    if (!n && e.kind() == Json::Kind::UInt) n = e.as_u64();
    if (n && *n >= 2 && *n <= Sheet::col_limit) out.push_back(static_cast<std::uint32_t>(*n - 1));
  }
  sort_unique(out);
  return out;
}

// Pages across or down: a whole number capped at 32,767; any other value of a present key is 0.
std::uint16_t fit_pages(const Json& v) {
  if (v.kind() != Json::Kind::UInt) return 0;
  // The minimum is taken in 64 bits before narrowing: 40,000 gives 32,767, where a bare cast of
  // 65,537 would give 1.
  return static_cast<std::uint16_t>(std::min(*v.as_u64(), max_fit_pages));
}

// Carries the checked values from read_setup to apply, so nothing is left to refuse once the sheet
// is being changed.
struct Setup {
  std::size_t sheet = 0;
  std::optional<Orientation> orientation;
  std::optional<std::string> paper;
  // Indexed as margin_keys is: 0 is left and 5 is footer.
  std::array<std::optional<float>, 6> margins;
  RangeChange title_rows, title_cols, print_area;
  std::optional<std::vector<std::uint32_t>> row_breaks, col_breaks;
  std::optional<std::uint16_t> scale;
  std::optional<std::uint16_t> fit_width, fit_height;
  std::optional<bool> fit_to_page;
  std::optional<std::string> header, footer;
  std::optional<bool> center_h, center_v, gridlines, headings;
};

// Null counts here: it clears a range and sets a page count to 0, so the settings of more than
// one JSON type are read from the parameters as given.
Result<Setup, EngineError> read_setup(const Params& args) {
  Setup out;
  const Json& p = args.raw();
  out.sheet = args.sheet();
  if (auto o = args.choice("orientation")) out.orientation = *o == 0 ? Orientation::Portrait : Orientation::Landscape;
  if (auto paper = args.text("paper")) {
    if (!quorvane::print::known_paper(*paper)) return Err{args.bad("unknown paper size `" + std::string(*paper) + "`")};
    out.paper = std::string(trim(*paper));
  }
  const Json* nested = p.is_object() ? p.get("margins") : nullptr;
  for (std::size_t i = 0; i < std::size(margin_keys); ++i) {
    const Json* v = nested && nested->is_object() ? nested->get(margin_keys[i]) : nullptr;
    // A number inside `margins` wins over the same key at the top level, which is tried only when
    // the nested one is missing or not a number. At the top level `header` and `footer` also carry
    // the header and footer texts, so the number test keeps a text from being taken as a margin.
    if (!v || !v->is_number()) v = p.is_object() ? p.get(margin_keys[i]) : nullptr;
    if (!v || !v->is_number()) continue;
    const double inches = v->as_f64().value_or(0.0);
    // A negative margin refuses the whole request, while one that is too large is only lowered: 25
    // is stored as 20.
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
  if (p.is_object()) {
    out.row_breaks = row_breaks(p);
    out.col_breaks = col_breaks(p);
  }
  // 79.6 is rounded to 80 before it is narrowed to 16 bits.
  if (auto scale = args.number("scale")) out.scale = saturating_cast<std::uint16_t>(std::round(*scale));
  if (p.is_object()) {
    // Only the presence of the key is tested. A null gives 0, which is still a value, and apply
    // writes it.
    if (const Json* w = p.get("fitWidth")) out.fit_width = fit_pages(*w);
    if (const Json* h = p.get("fitHeight")) out.fit_height = fit_pages(*h);
  }
  out.fit_to_page = args.flag("fitToPage");
  if (auto h = str_param(p, "header")) out.header = std::string(quorvane::print::first_chars(*h, max_text));
  if (auto f = str_param(p, "footer")) out.footer = std::string(quorvane::print::first_chars(*f, max_text));
  out.center_h = args.flag("centerH");
  out.center_v = args.flag("centerV");
  out.gridlines = args.flag("gridlines");
  out.headings = args.flag("headings");
  return out;
}

// Steps that touch `fit_to` depend on their order, the later one winning: the scale clears it,
// page counts set it, and `fitToPage` replaces or clears the result.
void apply(const Setup& u, PrintSettings& ps) {
  if (u.orientation) ps.orientation = *u.orientation;
  if (u.paper) ps.paper = *u.paper;
  for (std::size_t i = 0; i < u.margins.size(); ++i)
    if (u.margins[i]) ps.margins[i] = *u.margins[i];
  if (u.scale) {
    ps.scale = *u.scale;
    ps.fit_to.reset();
  }
  if (u.fit_width || u.fit_height) {
    // A count that was not sent keeps its present value, or 1 when no fit was set. With scale 80
    // and fitWidth 2 the fit was just cleared, so it becomes 2 by 1 and the scale stays 80.
    auto pages = ps.fit_to.value_or(std::pair<std::uint16_t, std::uint16_t>{1, 1});
    if (u.fit_width) pages.first = *u.fit_width;
    if (u.fit_height) pages.second = *u.fit_height;
    ps.fit_to = pages;
  }
  if (u.fit_to_page) {
    // True gives 1 by 1 even when page counts came in the same request; false drops them.
    if (*u.fit_to_page) {
      ps.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 1};
    } else {
      ps.fit_to.reset();
    }
  }
  if (u.center_h) ps.center_h = *u.center_h;
  if (u.center_v) ps.center_v = *u.center_v;
  if (u.gridlines) ps.gridlines = *u.gridlines;
  if (u.headings) ps.headings = *u.headings;
  if (u.header) ps.header = *u.header;
  if (u.footer) ps.footer = *u.footer;
  // Assigning the optional covers both cases: a range is set, and a clear assigns none.
  if (u.print_area.given()) ps.print_area = u.print_area.range;
  if (u.title_rows.given()) {
    ps.title_rows.reset();
    // Only the rows are kept, so "A2:F3" gives the same title rows as "2:3".
    if (u.title_rows.range) ps.title_rows = std::pair{u.title_rows.range->start.row, u.title_rows.range->end.row};
  }
  if (u.title_cols.given()) {
    ps.title_cols.reset();
    if (u.title_cols.range) ps.title_cols = std::pair{u.title_cols.range->start.col, u.title_cols.range->end.col};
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
  // Fetched again after the edit, so the reply shows the values as stored, with limits applied.
  auto d = s.doc();
  if (!d) return Err{d.error()};
  return to_json((*d)->wb->sheet(setup->sheet).print);
}

}  // namespace quorvane::cmd::print
