// "file.printPreview": the pages a print would make, described one by one, or one page by number.
#include <cmath>
#include <string>

#include "core/work_budget.h"
#include "engine/cmd/print/handlers.h"
#include "engine/print/layout.h"
#include "engine/print/options.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::print {
namespace {

// Page sizes and the scale are 32-bit floats; JSON shows the widened value.
Json points(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(); }

// The scale as a percent with one decimal, computed in 32-bit floats (0.4237 gives 42.4).
Json percent(float factor) {
  if (!std::isfinite(factor)) return Json();
  return Json(static_cast<double>(std::round(factor * 1000.0f) / 10.0f));
}

Json describe(const Workbook& wb, const quorvane::print::SheetLayout& l, std::size_t page_index, std::uint64_t number) {
  const auto [r, c] = l.pages[page_index];
  const auto rows = l.row_bands[r];
  const auto cols = l.col_bands[c];
  const RangeRef area{CellRef{rows.first, cols.first}, CellRef{rows.second, cols.second}};
  JsonObject o;
  o.set("columns", col_to_letters(cols.first) + ":" + col_to_letters(cols.second));
  o.set("height", points(l.page_height));
  o.set("orientation", l.settings.orientation == Orientation::Landscape ? "landscape" : "portrait");
  o.set("page", Json(number));
  o.set("paper", l.settings.paper);
  o.set("range", area.a1());
  o.set("rows", std::to_string(std::uint64_t{rows.first} + 1) + ":" + std::to_string(std::uint64_t{rows.second} + 1));
  o.set("scale", percent(l.scale));
  o.set("sheet", wb.sheet(l.sheet).name);
  o.set("width", points(l.page_width));
  return Json(std::move(o));
}

}  // namespace

Reply print_preview(Session& s, const Params& p) {
  const work::Doing doing("the print preview");
  auto options = print_options(p);
  if (!options) return Err{options.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  std::vector<std::string> skipped;
  const auto sheets = quorvane::print::layouts(wb, *options, &skipped);
  // Layouts cut short by the work's budget describe nothing: the budget's message instead.
  if (work::stopped()) return Err{EngineError::message(work::current->stop_message())};

  JsonArray pages;
  for (const auto& l : sheets)
    for (std::size_t i = 0; i < l.pages.size(); ++i) pages.push_back(describe(wb, l, i, pages.size() + 1));
  const std::uint64_t count = pages.size();

  JsonObject out;
  if (auto page = p.whole("page")) {
    const std::uint64_t index = *page == 0 ? 0 : *page - 1;
    if (index >= count) return Err{p.bad("there are only " + std::to_string(count) + " pages")};
    out.set("page", std::move(pages[index]));
  } else {
    out.set("pageList", Json(std::move(pages)));
  }
  out.set("pages", Json(count));
  // Present only when a limit left something out, so every other answer keeps its keys.
  const auto cut = quorvane::print::cut_warnings(sheets, skipped);
  if (!cut.empty()) {
    JsonArray list;
    for (const std::string& w : cut) list.push_back(Json(w));
    out.set("warnings", Json(std::move(list)));
  }
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::print
