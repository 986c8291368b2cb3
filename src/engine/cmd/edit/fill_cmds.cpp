// The fill commands read their parameters, check sizes and run the fill engine in the edit
// wrapper.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cmd/edit/handlers.h"
#include "core/cell_ref.h"
#include "engine/bus/services.h"
#include "engine/fill/fill.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// Every fill refuses blocks larger than this before anything changes.
constexpr std::uint64_t max_fill_cells = 5'000'000;

Reply run_fill(Session& s, std::size_t sheet, const RangeRef& source, const RangeRef& target,
                                   fill::Mode mode) {
  auto done = edit(s, [&](Ctx& c) { return fill::fill(c, sheet, source, target, mode); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Down and Right copy the block's first row or column, Up and Left its last; a single row (or
// column) filled down (or right) takes its source from the row above (column to the left).
Reply fill_dir(Session& s, const Params& p, int dr, int dc) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = p.sheet();
  RangeRef block = p.first_range();
  const bool all_rows = block.start.row == 0 && block.end.row == CellRef::max_row;
  const bool all_cols = block.start.col == 0 && block.end.col == CellRef::max_col;
  if (all_rows || all_cols) {
    const Workbook& wb = *(*d)->wb;
    if (sheet >= wb.sheets.size()) return Json();
    const auto used = wb.sheet(sheet).used_range();
    const auto overlap = used ? block.intersection(*used) : std::nullopt;
    if (!overlap) return Json();
    block = *overlap;
  }
  if (block.cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  RangeRef source = block;
  if (dr > 0) {
    if (block.start.row == block.end.row && block.start.row > 0) --block.start.row;
    source = RangeRef{block.start, CellRef{block.start.row, block.end.col}};
  } else if (dc > 0) {
    if (block.start.col == block.end.col && block.start.col > 0) --block.start.col;
    source = RangeRef{block.start, CellRef{block.end.row, block.start.col}};
  } else if (dr < 0) {
    source = RangeRef{CellRef{block.end.row, block.start.col}, block.end};
  } else {
    source = RangeRef{CellRef{block.start.row, block.end.col}, block.end};
  }
  return run_fill(s, sheet, source, block, fill::Mode::Copy);
}

// Whether a text is written as an A1 range (a cell, two corners, whole columns or whole rows) whose
// row or column lies past the sheet's last (row 1,048,576, column XFD).
bool past_the_sheet(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool past = false;
  const auto side = [&](std::string_view s) {
    if (s.starts_with('$')) s.remove_prefix(1);
    std::size_t i = 0;
    while (i < s.size() && letter(s[i])) ++i;
    const std::string_view letters = s.substr(0, i);
    s.remove_prefix(i);
    if (!letters.empty() && s.starts_with('$')) s.remove_prefix(1);
    if (letters.empty() && s.empty()) return false;
    for (char c : s)
      if (!digit(c)) return false;
    if (!letters.empty() && !letters_to_col(letters)) past = true;
    std::size_t first = s.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos ? std::string_view() : s.substr(first);
    if (digits.size() > 7 || (!digits.empty() && std::stoul(std::string(digits)) > CellRef::max_row + 1u)) past = true;
    return true;
  };
  const std::size_t colon = text.find(':');
  if (!side(text.substr(0, colon))) return false;
  if (colon != std::string_view::npos && !side(text.substr(colon + 1))) return false;
  return past;
}

// Any other word, in any other letter case, is the series fill.
fill::Mode mode_of(const Params& p) { return *p.choice<fill::Mode>("mode"); }

}  // namespace

Reply fill_down(Session& s, const Params& p) { return fill_dir(s, p, 1, 0); }
Reply fill_right(Session& s, const Params& p) { return fill_dir(s, p, 0, 1); }
Reply fill_up(Session& s, const Params& p) { return fill_dir(s, p, -1, 0); }
Reply fill_left(Session& s, const Params& p) { return fill_dir(s, p, 0, -1); }

// `target` is read as a text so that a missing and an unreadable one are refused alike, except a
// range that reaches past the sheet's last row or column, which is refused as such; without
// `source` the targets' first range is the source.
Reply auto_fill(Session& s, const Params& p) {
  const auto target_text = p.text("target");
  const auto target = target_text ? RangeRef::parse(*target_text) : std::nullopt;
  if (!target && target_text && past_the_sheet(*target_text))
    return Err{p.bad("`target` " + std::string(*target_text) + " reaches past the last row or column of the sheet (XFD1048576)")};
  if (!target) return Err{p.bad("missing `target`")};
  const auto source_text = p.text("source");
  std::optional<RangeRef> source = source_text ? RangeRef::parse(*source_text) : std::nullopt;
  if (!source) source = p.first_range();
  if (target->cell_count() > max_fill_cells || source->cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  return run_fill(s, p.sheet(), *source, *target, mode_of(p));
}

Reply fill_series(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  const RangeRef range = p.first_range();
  // A whole sheet would be some 1.7 × 10^10 cells: the series is held to the other fills' limit.
  if (range.cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  fill::SeriesSpec spec;
  if (const auto direction = p.choice<SeriesLines>("direction"))
    spec.rows = *direction == SeriesLines::Rows;
  else
    spec.rows = range.end.row - range.start.row < range.end.col - range.start.col;
  spec.type = *p.choice<fill::SeriesType>("type");
  spec.step = p.number("step").value_or(1);
  spec.stop = p.number("stop");
  spec.date_unit = *p.choice<fill::DateUnit>("dateUnit");
  auto done = edit(s, [&](Ctx& c) { return fill::series(c, sheet, range, spec); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::edit_cmds
