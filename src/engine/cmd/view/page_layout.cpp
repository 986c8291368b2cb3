// Page layout: orientation, paper, margins, print area and titles, scaling and manual breaks.
// The setters are forgiving: numbers are clamped and unknown words fall back to defaults, so
// only bad references fail.
#include "engine/cmd/view/handlers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/num.h"
#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::view {
namespace {

using Margins = std::array<float, 6>;

struct Preset {
  std::string_view name;
  Margins margins;  // left, right, top, bottom, header, footer (inches)
};
constexpr Preset presets[] = {
    {"normal", {0.7f, 0.7f, 0.75f, 0.75f, 0.3f, 0.3f}},
    {"wide", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f}},
    {"narrow", {0.25f, 0.25f, 0.75f, 0.75f, 0.3f, 0.3f}},
};
constexpr std::string_view margin_keys[] = {"left", "right", "top", "bottom", "header", "footer"};
constexpr double max_margin = 20.0;  // inches
constexpr std::uint64_t max_fit_pages = 32'767;

// Runs a change of the active sheet's print settings in the edit wrapper; answers null.
template <class F>
Outcome with_print(Session& s, F&& change) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(c.wb.active_sheet);
    if (!sheet) return Err{sheet.error()};
    change((*sheet)->print);
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

// A non-negative JSON integer capped at the largest page count; 0 for anything else.
std::uint16_t pages_param(const Json& p, std::string_view key) {
  const Json* v = p.get(key);
  if (!v || v->kind() != Json::Kind::UInt) return 0;
  return static_cast<std::uint16_t>(std::min(*v->as_u64(), max_fit_pages));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> title_lines(const Json& p, std::string_view key, bool cols) {
  const auto text = str_param(p, key);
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

Outcome orientation(Session& s, const Json& p) {
  const Orientation o = str_param(p, "orientation") == "landscape" ? Orientation::Landscape : Orientation::Portrait;
  return with_print(s, [&](PrintSettings& ps) { ps.orientation = o; });
}

Outcome paper(Session& s, const Json& p) {
  // Stored as given: the printer resolves the name, and an unknown one prints as Letter.
  const std::string name(str_param(p, "paper").value_or("Letter"));
  return with_print(s, [&](PrintSettings& ps) { ps.paper = name; });
}

Outcome margins(Session& s, const Json& p) {
  const Preset* preset = nullptr;
  if (const auto word = str_param(p, "preset"))
    for (const Preset& x : presets)
      if (x.name == *word) preset = &x;
  return with_print(s, [&](PrintSettings& ps) {
    if (preset) ps.margins = preset->margins;
    for (std::size_t i = 0; i < std::size(margin_keys); ++i) {
      const Json* v = p.get(margin_keys[i]);
      if (v && v->is_number())
        ps.margins[i] = static_cast<float>(std::clamp(v->as_f64().value_or(0.0), 0.0, max_margin));
    }
  });
}

Outcome print_area(Session& s, const Json& p) {
  const bool clear = bool_param(p, "clear").value_or(false);
  // The ranges are read even when clearing, so a bad range fails either way.
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{ranges.error()};
  return with_print(s, [&](PrintSettings& ps) {
    if (clear)
      ps.print_area.reset();
    else if (!ranges->empty())
      ps.print_area = ranges->front();
  });
}

Outcome print_titles(Session& s, const Json& p) {
  const auto rows = title_lines(p, "rows", false);
  const auto cols = title_lines(p, "cols", true);
  return with_print(s, [&](PrintSettings& ps) {
    ps.title_rows = rows;
    ps.title_cols = cols;
  });
}

Outcome scale_fit(Session& s, const Json& p) {
  return with_print(s, [&](PrintSettings& ps) {
    if (!p.is_object()) return;
    if (const Json* v = p.get("scale"); v && v->is_number()) {
      const double scale = std::clamp(v->as_f64().value_or(100.0), 10.0, 400.0);
      ps.scale = saturating_cast<std::uint16_t>(std::trunc(scale));
      ps.fit_to.reset();
    }
    if (p.get("width") || p.get("height")) ps.fit_to = std::pair{pages_param(p, "width"), pages_param(p, "height")};
  });
}

Outcome breaks(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  auto cell = cell_param_on(s, p, "cell", (*d)->wb->active_sheet);
  if (!cell) return Err{cell.error()};
  const CellRef at = cell->value_or((*d)->selection.active);
  const bool insert = bool_param(p, "insert").value_or(false);
  const bool remove = bool_param(p, "remove").value_or(false);
  const bool reset = bool_param(p, "reset").value_or(false);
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

}  // namespace quorvane::cmd::view
