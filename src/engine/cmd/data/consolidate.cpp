// "data.consolidate": every output line is a key (a label, or a position within its source's
// data area) listed in the order first met over the sources; each output cell aggregates the
// source cells that map to it.
#include "engine/cmd/data/consolidate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/data/range_args.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::data {
namespace {

// The subject of parameter faults: the bus names the command that is running (the table that
// registers this handler is the what-if family's).
constexpr std::string_view id{};
constexpr std::size_t source_limit = 255;
// Applies to the cells of all sources added together, not to each source.
constexpr std::uint64_t source_cell_limit = 5'000'000;

using Fn = ConsolidateFn;

// Running figures for one output cell. All of them are kept whatever the function, so the loop
// that fills them needn't know it. The infinite starting values let the first number replace both
// min and max.
struct Agg {
  std::uint64_t count = 0;
  std::uint64_t numbers = 0;
  double sum = 0;
  double product = 1;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
};

// Cells holding 4, "x" and 6 give Count 3, CountNums 2 and Average 5. Without numbers Average is a
// division error, while Max, Min and Product give 0 instead of their starting values.
Value result_of(const Agg& a, Fn fn) {
  double x = 0;
  switch (fn) {
    case Fn::Sum: x = a.sum; break;
    case Fn::Count: x = static_cast<double>(a.count); break;
    case Fn::CountNums: x = static_cast<double>(a.numbers); break;
    case Fn::Average:
      if (a.numbers == 0) return Value::error(CellError::Div0);
      x = a.sum / static_cast<double>(a.numbers);
      break;
    case Fn::Max: x = a.numbers ? a.max : 0; break;
    case Fn::Min: x = a.numbers ? a.min : 0; break;
    case Fn::Product: x = a.numbers ? a.product : 0; break;
  }
  return kernel::finish_number(x);
}

// The keys of one axis: label keys (trimmed, lower-cased) or positions, each mapped to its line.
struct Axis {
  std::unordered_map<std::string, std::uint32_t> labels;
  std::vector<std::string> texts;  // first-met text of each label line; none for positions
  std::uint32_t size = 0;

  // Gives the line of a label, adding one at the end when it is new. "North" and then "north"
  // share a line, and the heading keeps "North". The caller trims the text.
  std::uint32_t label(std::string_view text) {
    std::string key = to_lower_full(text);
    auto [it, fresh] = labels.try_emplace(std::move(key), size);
    if (fresh) {
      // Grows in step with size, so a line's number is also the index of its text.
      texts.emplace_back(text);
      ++size;
    }
    return it->second;
  }
  // The axis becomes as long as the longest source: areas of 3 and 5 rows give 5 lines.
  std::uint32_t position(std::uint32_t n) {
    size = std::max(size, n + 1);
    return n;
  }
};

// Marks a source column whose label is blank. No real line reaches this number, as the sources
// together hold at most 5,000,000 cells.
constexpr std::uint32_t skipped = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Reads all sources into one table of aggregates keyed by output line and column, checks that the
// result fits, then writes it in a single edit. Labels and positions are collected on the way, so
// the size is known just after the last source.
Result<Json, EngineError> consolidate(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;

  // The row refuses unknown names, so the name always reads.
  const Fn fn = *p.choice<Fn>("function");

  // A list holds one range per item; a text given alone holds them separated by ";".
  std::vector<std::string_view> texts = p.texts("sources");
  if (const Json* given = p.json("sources"); given && given->is_string()) {
    const std::string_view whole = texts.front();
    texts.clear();
    std::string_view rest = whole;
    // "A1:B2;C1:D2" gives two items. Empty text gives none and meets the error below, while a
    // trailing ";" leaves an empty item for parse_range.
    while (!whole.empty()) {
      const std::size_t semi = rest.find(';');
      texts.push_back(rest.substr(0, semi));
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  if (texts.empty()) return Err{bad(id, "give at least one source range in `sources`")};
  if (texts.size() > source_limit) return Err{bad(id, "too many sources (255 max)")};

  std::size_t dest_sheet = wb.active_sheet;
  CellRef dest = (*d)->selection.active;
  if (auto text = p.text("destination")) {
    auto r = whatif::parse_range(wb, *text, id);
    if (!r) return Err{std::move(r).error()};
    dest_sheet = r->first;
    // Just the top left corner of the destination counts.
    dest = r->second.start;
  }

  const bool top = p.flag("topRow").value_or(false);
  const bool left = p.flag("leftColumn").value_or(false);
  std::vector<whatif::SheetRange> sources;
  sources.reserve(texts.size());
  std::uint64_t cells = 0;
  for (std::string_view text : texts) {
    auto r = whatif::parse_range(wb, text, id);
    if (!r) return Err{std::move(r).error()};
    // Added up before any cell is read, so sources that are too large are refused early.
    cells += r->second.cell_count();
    if (cells > source_cell_limit) return Err{bad(id, "the sources are too large")};
    sources.push_back(*r);
  }

  // Shared by all sources, which is how equal labels or positions from different sources meet on
  // one line.
  Axis out_rows, out_cols;
  std::unordered_map<std::uint64_t, Agg> aggs;
  // Maps a column's offset in the current source to its output line; refilled for each source.
  std::vector<std::uint32_t> col_line;
  for (const auto& [index, range] : sources) {
    const Sheet& sheet = wb.sheet(index);
    const std::uint32_t r0 = range.start.row + (top ? 1 : 0);
    const std::uint32_t c0 = range.start.col + (left ? 1 : 0);
    // A source with nothing beyond its label row or column is passed over, and its labels don't
    // reach the output.
    if (r0 > range.end.row || c0 > range.end.col) continue;
    auto label = [&](std::uint32_t row, std::uint32_t col) {
      return std::string(trim(display::cell_text(wb, sheet, row, col)));
    };
    col_line.clear();
    for (std::uint32_t col = c0; col <= range.end.col; ++col) {
      if (!top) {
        col_line.push_back(out_cols.position(col - c0));
        continue;
      }
      const std::string text = label(range.start.row, col);
      col_line.push_back(text.empty() ? skipped : out_cols.label(text));
    }
    for (std::uint32_t row = r0; row <= range.end.row; ++row) {
      std::uint32_t line = 0;
      if (left) {
        const std::string text = label(row, range.start.col);
        // A row without a label is left out whole, like a column marked skipped.
        if (text.empty()) continue;
        line = out_rows.label(text);
      } else {
        line = out_rows.position(row - r0);
      }
      for (std::uint32_t col = c0; col <= range.end.col; ++col) {
        const std::uint32_t cl = col_line[col - c0];
        if (cl == skipped) continue;
        const Value* v = sheet.value_ref(row, col);
        if (!v || v->is_empty()) continue;
        Agg& a = aggs[(std::uint64_t{line} << 32) | cl];
        ++a.count;
        if (v->is_number()) {
          const double x = v->as_number();
          ++a.numbers;
          a.sum += x;
          a.product *= x;
          a.min = std::min(a.min, x);
          a.max = std::max(a.max, x);
        }
      }
    }
  }

  const std::uint64_t need_rows = (top ? 1 : 0) + std::uint64_t{out_rows.size};
  const std::uint64_t need_cols = (left ? 1 : 0) + std::uint64_t{out_cols.size};
  // Four data lines below a label row need 5 rows, so from row 10 the last is 14. Sums are in 64
  // bits, and the minimum of 1 keeps the destination cell itself in the area when nothing was
  // collected.
  if (dest.row + std::max<std::uint64_t>(need_rows, 1) - 1 > CellRef::max_row ||
      dest.col + std::max<std::uint64_t>(need_cols, 1) - 1 > CellRef::max_col)
    return Err{EngineError::message("The consolidated data doesn't fit below and right of the destination.")};

  const std::uint32_t row0 = dest.row + (top ? 1 : 0);
  const std::uint32_t col0 = dest.col + (left ? 1 : 0);
  // The sources have been read in full by now, so the destination may lie on top of them.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(dest_sheet);
    if (!sh) return Err{std::move(sh).error()};
    Sheet& out = **sh;
    // Values are written over whatever styles the destination cells have.
    auto put = [&](std::uint32_t row, std::uint32_t col, Value v) {
      out.set_value(row, col, std::move(v));
      c.touch(dest_sheet, row, col);
    };
    // With both kinds of labels the corner cell where they meet isn't written.
    if (top)
      for (std::uint32_t j = 0; j < out_cols.size; ++j) put(dest.row, col0 + j, Value::text(out_cols.texts[j]));
    if (left)
      for (std::uint32_t i = 0; i < out_rows.size; ++i) put(row0 + i, dest.col, Value::text(out_rows.texts[i]));
    // The map's order doesn't matter, as each key has its own cell. Cells without an aggregate
    // keep what they held before.
    for (const auto& [key, agg] : aggs)
      put(row0 + static_cast<std::uint32_t>(key >> 32), col0 + static_cast<std::uint32_t>(key), result_of(agg, fn));
    return {};
  });
  if (!done) return Err{std::move(done).error()};

  JsonObject out;
  // Counts the data columns alone, while the range below includes the label row and column.
  out.set("columns", Json(out_cols.size));
  const auto last_row = static_cast<std::uint32_t>(dest.row + std::max<std::uint64_t>(need_rows, 1) - 1);
  const auto last_col = static_cast<std::uint32_t>(dest.col + std::max<std::uint64_t>(need_cols, 1) - 1);
  const RangeRef area(dest.row, dest.col, last_row, last_col);
  out.set("range", Json(area.a1()));
  out.set("rows", Json(out_rows.size));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::data
