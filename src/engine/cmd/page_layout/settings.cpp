// Page layout: orientation, paper, margins, print area and titles, scaling and manual breaks.
// The setters are forgiving: numbers are clamped and unknown words fall back to defaults, so
// only bad references fail.
#include "engine/cmd/page_layout/page_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/num.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/print/options.h"
#include "engine/typed/params.h"
#include "engine/typed/words.h"

namespace quorvane::cmd::page_layout {
namespace {

using Margins = std::array<float, 6>;

// Left, right, top, bottom, header, footer (inches).
Margins preset_margins(MarginPreset preset) {
  switch (preset) {
    case MarginPreset::Normal: return {0.7f, 0.7f, 0.75f, 0.75f, 0.3f, 0.3f};
    case MarginPreset::Wide: return {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f};
    case MarginPreset::Narrow: return {0.25f, 0.25f, 0.75f, 0.75f, 0.3f, 0.3f};
  }
  return {};
}
constexpr std::uint64_t max_fit_pages = 32'767;

// Runs a change of the active sheet's print settings in the edit wrapper; answers null.
template <class F>
Reply with_print(Session& s, F&& change) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(c.wb.active_sheet);
    if (!sheet) return Err{sheet.error()};
    change((*sheet)->print);
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

// A non-negative whole number capped at the largest page count; 0 for anything else.
std::uint16_t pages_param(const Params& p, std::string_view key) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(p.whole(key).value_or(0), max_fit_pages));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> title_lines(const Params& p, std::string_view key, bool cols) {
  const auto text = p.text(key);
  if (!text) return std::nullopt;
  const auto r = RangeRef::parse(*text);
  if (!r) return std::nullopt;
  return cols ? std::pair{r->start.col, r->end.col} : std::pair{r->start.row, r->end.row};
}

void insert_sorted(std::vector<std::uint32_t>& list, std::uint32_t at) {
  if (at == 0 || std::find(list.begin(), list.end(), at) != list.end()) return;
  list.push_back(at);
  std::sort(list.begin(), list.end());
}

}  // namespace

Reply orientation(Session& s, const Params& p) {
  const Orientation o = *p.choice<Orientation>("orientation");
  return with_print(s, [&](PrintSettings& ps) { ps.set_orientation(o); });
}

Reply paper(Session& s, const Params& p) {
  // Stored as given: the printer resolves the name, and an unknown one prints as Letter, which
  // the caller is told.
  const std::string name(*p.text("paper"));
  auto done = with_print(s, [&](PrintSettings& ps) { ps.set_paper(name); });
  if (!done || ::quorvane::print::known_paper(name)) return done;
  s.tell(taken_text("paper", name, ::quorvane::print::paper_names, "stored as given, printed as Letter"));
  return done;
}

Reply margins(Session& s, const Params& p) {
  const std::optional<MarginPreset> preset = p.choice<MarginPreset>("preset");
  return with_print(s, [&](PrintSettings& ps) {
    if (preset) ps.set_margins(preset_margins(*preset));
    for (std::size_t i = 0; i < std::size(margin_keys); ++i)
      if (const auto inches = p.number(margin_keys[i])) ps.set_margin(i, static_cast<float>(*inches));
  });
}

// The ranges are read even when clearing, so a bad range fails either way; the area always goes
// to the active sheet, whatever sheet a prefix names.
Reply print_area(Session& s, const Params& p) {
  const bool clear = p.flag("clear").value_or(false);
  const std::vector<RangeRef>& ranges = p.ranges();
  return with_print(s, [&](PrintSettings& ps) {
    if (clear)
      ps.set_print_areas({});
    else if (!ranges.empty())
      ps.set_print_areas({ranges.front()});
  });
}

Reply print_titles(Session& s, const Params& p) {
  const auto rows = title_lines(p, "rows", false);
  const auto cols = title_lines(p, "cols", true);
  return with_print(s, [&](PrintSettings& ps) {
    ps.set_print_titles(rows, cols);
  });
}

// `width` and `height` count by their presence, a null one too.
Reply scale_fit(Session& s, const Params& p) {
  return with_print(s, [&](PrintSettings& ps) {
    if (const auto scale = p.number("scale")) ps.set_scale(saturating_cast<std::uint16_t>(std::trunc(*scale)));
    if (p.written("width") || p.written("height"))
      ps.set_fit_to(std::pair{pages_param(p, "width"), pages_param(p, "height")});
  });
}

Reply breaks(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const CellRef at = p.cell("cell").value_or((*d)->selection.active);
  const bool insert = p.flag("insert").value_or(false);
  const bool remove = p.flag("remove").value_or(false);
  const bool reset = p.flag("reset").value_or(false);
  return with_print(s, [&](PrintSettings& ps) {
    if (reset) {
      ps.row_breaks.clear();
      ps.col_breaks.clear();
    } else if (remove && !insert) {
      std::erase(ps.row_breaks, at.row);
      std::erase(ps.col_breaks, at.col);
    } else {
      insert_sorted(ps.row_breaks, at.row);
      insert_sorted(ps.col_breaks, at.col);
    }
  });
}

}  // namespace quorvane::cmd::page_layout
