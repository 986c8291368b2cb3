// Row heights, column widths, the default width, AutoFit, and hiding and showing lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/lines.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/display/row_height.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::format {
namespace {

constexpr double max_col_width = 1'800;    // about 256 characters
// AutoFit Row Height refits at most this many rows after the first of each pair.
constexpr std::uint32_t max_fit_span = 100'000;

// f(LineInfo&) on every line of the pairs, creating missing entries.
template <class F>
void each_entry(LineMap& lines, const std::vector<LinePair>& pairs, F f) {
  for (const LinePair& p : pairs) {
    auto it = lines.lower_bound(p.first);
    for (std::uint64_t i = p.first; i <= p.second; ++i) {
      const auto at = static_cast<std::uint32_t>(i);
      if (it == lines.end() || it->first != at) it = lines.emplace_hint(it, at, LineInfo{});
      f(it->second);
      ++it;
    }
  }
}

// f(LineInfo&) on the lines of the pairs that have an entry.
template <class F>
void each_existing(LineMap& lines, const std::vector<LinePair>& pairs, F f) {
  for (const LinePair& p : pairs)
    for (auto it = lines.lower_bound(p.first); it != lines.end() && it->first <= p.second; ++it) f(it->second);
}

// Runs f(Sheet&) on the active sheet inside the edit wrapper.
template <class F>
Reply on_lines(Session& s, std::size_t sheet, F f) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    f(c, **sh);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// The width in pixels of `chars` characters of the default font.
double chars_to_pixels(double chars) {
  if (chars <= 0) return 0;
  if (chars < 1) return std::round(12 * chars);
  return std::round(7 * chars + 5);
}

// Hiding or showing lines. Showing one line shows its neighbours too, the way a user unhides the
// line between them.
Reply hide(Session& s, const Params& p, bool rows, bool hiding) {
  std::vector<LinePair> pairs = p.lines(rows ? "rows" : "cols");
  const std::uint32_t last_line = rows ? CellRef::max_row : CellRef::max_col;
  if (!hiding)
    for (LinePair& pair : pairs)
      if (pair.first == pair.second)
        pair = {pair.first == 0 ? 0 : pair.first - 1, std::min(pair.second, last_line - 1) + 1};
  const std::vector<LinePair> lines = coalesce(std::move(pairs));
  return on_lines(s, p.sheet(), [&](Ctx& c, Sheet& sh) {
    LineMap& map = rows ? sh.rows : sh.cols;
    if (hiding) {
      each_entry(map, lines, [](LineInfo& e) { e.hidden = true; });
    } else {
      each_existing(map, lines, [](LineInfo& e) {
        e.hidden = false;
        if (e.size && *e.size == 0) e.size.reset();
      });
    }
    // Hidden lines change what SUBTOTAL and AGGREGATE count.
    c.full_recalc = true;
  });
}

}  // namespace

// The row's bounds have already refused heights outside 0..546 pixels.
Reply row_height(Session& s, const Params& p) {
  const double height = *p.number("height");
  return on_lines(s, p.sheet(), [&](Ctx&, Sheet& sh) {
    each_entry(sh.rows, coalesce(p.lines("rows")), [&](LineInfo& e) {
      e.size = static_cast<float>(height);
      e.hidden = height == 0;
      e.custom = true;
    });
  });
}

// `width` in pixels wins over `chars`.
Reply col_width(Session& s, const Params& p) {
  // The row requires one of the two.
  const double width = p.number("width") ? *p.number("width") : chars_to_pixels(*p.number("chars"));
  if (width < 0 || width > max_col_width)
    return Err{EngineError::message("Column width must be between 0 and 255 characters.")};
  return on_lines(s, p.sheet(), [&](Ctx&, Sheet& sh) {
    each_entry(sh.cols, coalesce(p.lines("cols")), [&](LineInfo& e) {
      e.size = static_cast<float>(width);
      e.hidden = width == 0;
    });
  });
}

// The row clamps the width into 0..1,800 pixels.
Reply default_width(Session& s, const Params& p) {
  const double width = *p.number("width");
  return on_lines(s, p.sheet(), [&](Ctx&, Sheet& sh) { sh.set_default_col_width(static_cast<float>(width)); });
}

Reply autofit_rows(Session& s, const Params& p) {
  std::vector<LinePair> pairs = p.lines("rows");
  for (LinePair& pair : pairs)
    pair.second = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(pair.second, std::uint64_t{pair.first} + max_fit_span));
  const std::vector<LinePair> rows = coalesce(std::move(pairs));
  const std::size_t sheet = p.sheet();
  return on_lines(s, sheet, [&](Ctx& c, Sheet& sh) {
    each_existing(sh.rows, rows, [](LineInfo& e) {
      e.custom = false;
      e.hidden = false;
    });
    for (const LinePair& pair : rows)
      for (std::uint64_t r = pair.first; r <= pair.second; ++r)
        c.rows.emplace_back(sheet, static_cast<std::uint32_t>(r));
  });
}

// Widths are measured once the edit is recalculated.
Reply autofit_cols(Session& s, const Params& p) {
  const std::vector<LinePair> cols = coalesce(p.lines("cols"));
  return on_lines(s, p.sheet(), [&](Ctx& c, Sheet&) {
    for (const LinePair& pair : cols) c.fit_cols.emplace_back(p.sheet(), pair);
  });
}

Reply hide_rows(Session& s, const Params& p) { return hide(s, p, true, true); }
Reply hide_columns(Session& s, const Params& p) { return hide(s, p, false, true); }
Reply unhide_rows(Session& s, const Params& p) { return hide(s, p, true, false); }
Reply unhide_columns(Session& s, const Params& p) { return hide(s, p, false, false); }

}  // namespace quorvane::cmd::format
