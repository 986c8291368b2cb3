// The outline commands on the active sheet. Groups are never stored: each command derives them
// from the outline levels of the row or column entries it is about to change.
#include "engine/cmd/data/outline.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/outline/groups.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

// Groups and ungroups rows or columns, hides or shows the detail of groups, and shows an outline
// down to a chosen level. outline_lines turns the parameters or the selection into a span for
// regroup and detail, while show_levels works on a whole axis. The span, sheet index and levels
// are settled first, and the line entries then change inside one edit. A group's state lies in two
// places that must agree: the hidden flags of its lines and the collapsed mark on the line just
// after its end.
enum class Grouping : std::uint8_t { Group, Ungroup };
enum class Detail : std::uint8_t { Hide, Show };

LineMap& line_map(Sheet& sh, bool rows) { return rows ? sh.rows : sh.cols; }

std::uint32_t last_line(bool rows) { return rows ? CellRef::max_row : CellRef::max_col; }

// The summary line's entry, created when missing; none past the grid's last line, where no
// entry may be stored.
LineInfo* summary_entry(LineMap& map, const OutlineGroup& g, bool rows) {
  if (g.end >= last_line(rows)) return nullptr;
  return &map[g.end + 1];
}

// Looks up without inserting, unlike summary_entry, so asking for a mark adds no entry to the map.
LineInfo* existing_summary(LineMap& map, const OutlineGroup& g) {
  auto it = map.find(g.end + 1);
  return it == map.end() ? nullptr : &it->second;
}

// Without a level, detail considers groups of every level; a given 0 still counts as a level. The
// value is capped before the cast, so 300 becomes max_level instead of wrapping to 44.
std::optional<std::uint8_t> level_param(const Params& p) {
  auto n = p.whole("level");
  if (!n) return std::nullopt;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(*n, outline::max_level));
}

Result<std::size_t, EngineError> active_index(const Session& s) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  return (*d)->wb->active_sheet;
}

Reply regroup(Session& s, const Params& p, Grouping how) {
  auto span = outline_lines(s, p);
  if (!span) return Err{std::move(span).error()};
  auto index = active_index(s);
  if (!index) return Err{std::move(index).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*index);
    if (!sh) return Err{std::move(sh).error()};
    LineMap& map = line_map(**sh, span->rows);
    if (how == Grouping::Group)
      outline::group(map, span->first, span->last);
    else
      outline::ungroup(map, span->first, span->last, last_line(span->rows));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

bool within(const OutlineGroup& inner, const OutlineGroup& outer) {
  return inner.start >= outer.start && inner.end <= outer.end;
}

Reply detail(Session& s, const Params& p, Detail how) {
  auto span = outline_lines(s, p);
  if (!span) return Err{std::move(span).error()};
  auto index = active_index(s);
  if (!index) return Err{std::move(index).error()};
  const auto level = level_param(p);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*index);
    if (!sh) return Err{std::move(sh).error()};
    c.full_recalc = true;  // hidden rows change what SUBTOTAL and AGGREGATE count
    LineMap& map = line_map(**sh, span->rows);
    const auto gs = outline::groups(map);
    auto at_level = [&](const OutlineGroup& g) { return !level || g.level == *level; };
    std::vector<const OutlineGroup*> chosen;
    for (const OutlineGroup& g : gs)
      if (at_level(g) && g.start <= span->last && g.end >= span->first) chosen.push_back(&g);
    if (chosen.empty())
      for (const OutlineGroup& g : gs)
        if (at_level(g) && std::uint64_t{g.end} + 1 >= span->first && std::uint64_t{g.end} + 1 <= span->last)
          chosen.push_back(&g);
    if (chosen.empty()) return {};
    std::uint8_t deepest = 0;
    for (const OutlineGroup* g : chosen) deepest = std::max(deepest, g->level);

    for (const OutlineGroup* g : chosen) {
      if (g->level != deepest) continue;
      // Collapsed groups inside g stay hidden when g shows again.
      std::vector<const OutlineGroup*> inner;
      for (const OutlineGroup& h : gs) {
        if (h.level <= g->level || !within(h, *g) || h.end == g->end) continue;
        if (const LineInfo* mark = existing_summary(map, h); mark && mark->collapsed) inner.push_back(&h);
      }
      for (auto it = map.lower_bound(g->start); it != map.end() && it->first <= g->end; ++it) {
        if (how == Detail::Hide) {
          it->second.hidden = true;
        } else {
          // Showing 2-9 around a collapsed 4-6 reveals 2, 3 and 7-9. With no collapsed inner
          // group, every entry in g is shown, however it came to be hidden.
          const std::uint32_t line = it->first;
          it->second.hidden = std::any_of(inner.begin(), inner.end(),
                                          [&](const OutlineGroup* h) { return h->start <= line && line <= h->end; });
        }
      }
      if (how == Detail::Hide) {
        if (LineInfo* mark = summary_entry(map, *g, span->rows)) mark->collapsed = true;
      } else if (g->end < last_line(span->rows)) {
        // A missing entry already means not collapsed, so none is created here; hiding must create
        // one to hold its mark.
        if (LineInfo* mark = existing_summary(map, *g)) mark->collapsed = false;
      }
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// The level given for rows or columns: 0 counts as 1, above 8 as 8.
std::optional<std::uint8_t> shown_level(const Params& p, std::string_view key) {
  auto n = p.whole(key);
  if (!n) return std::nullopt;
  return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(*n, 1, outline::max_level + 1));
}

void show_to(LineMap& map, std::uint8_t n, bool rows) {
  const auto gs = outline::groups(map);
  for (auto& [line, e] : map) {
    if (e.outline == 0) continue;
    // With n = 2, level 1 lines show and deeper ones hide; n = 1 hides all outlined lines. The cap
    // on the stored level lets n = max_level + 1 show everything, even an entry whose level
    // exceeds max_level.
    e.hidden = std::min(e.outline, outline::max_level) >= n;
  }
  for (const OutlineGroup& g : gs)
    if (LineInfo* mark = summary_entry(map, g, rows)) mark->collapsed = g.level >= n;
}

}  // namespace

// A `rows` or `cols` text that is not a range is passed over, as the selection then decides.
Result<OutlineLines, EngineError> outline_lines(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // Only the row numbers of the reference count, so "B2:C5" means its rows; `cols` likewise keeps
  // only the columns. `cols` is tried only when `rows` is absent or unreadable.
  if (auto text = p.text("rows"))
    if (auto r = RangeRef::parse(*text)) return OutlineLines{r->start.row, r->end.row, true};
  if (auto text = p.text("cols"))
    if (auto r = RangeRef::parse(*text)) return OutlineLines{r->start.col, r->end.col, false};
  const Selection& sel = (*d)->selection;
  const RangeRef range = sel.ranges.empty() ? RangeRef::cell(sel.active) : sel.ranges.back();
  const auto by = p.choice<OutlineBy>("by");
  const bool cols = by ? *by == OutlineBy::Columns : range.spans_all_rows() && !range.spans_all_cols();
  if (cols) return OutlineLines{range.start.col, range.end.col, false};
  return OutlineLines{range.start.row, range.end.row, true};
}

Reply group(Session& s, const Params& p) { return regroup(s, p, Grouping::Group); }
Reply ungroup(Session& s, const Params& p) { return regroup(s, p, Grouping::Ungroup); }
Reply hide_detail(Session& s, const Params& p) { return detail(s, p, Detail::Hide); }
Reply show_detail(Session& s, const Params& p) { return detail(s, p, Detail::Show); }

Reply show_levels(Session& s, const Params& p) {
  const auto rows = shown_level(p, "rows");
  const auto cols = shown_level(p, "cols");
  // Here `rows` and `cols` are levels, not ranges as in outline_lines. Either may be given alone,
  // and the other axis is then left as it is.
  if (!rows && !cols) return Err{p.bad("give `rows` or `cols`: the outline level to show (1 = top-level summaries only)")};
  auto index = active_index(s);
  if (!index) return Err{std::move(index).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*index);
    if (!sh) return Err{std::move(sh).error()};
    if (rows) show_to((*sh)->rows, *rows, true);
    if (cols) show_to((*sh)->cols, *cols, false);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::data
