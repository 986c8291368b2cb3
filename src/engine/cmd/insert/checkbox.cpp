// Checkbox cells: cells whose style carries the number format "checkbox", drawn as ticked for
// TRUE and empty for FALSE. Making them keeps every value and the rest of each cell's look;
// toggling flips TRUE and FALSE and ticks an empty box, and leaves any other value alone.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/cmd/insert/checkbox.h"
#include "engine/bus/services.h"
#include "engine/display/row_height.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

// One command changes at most this many cells; making checkboxes counts all its ranges together.
constexpr std::uint64_t max_checkbox_cells = 100'000;

// Calls f(row, col) for the range's cells row by row, stopping after `limit` of them.
template <class F>
void each_cell(const RangeRef& r, std::uint64_t limit, F&& f) {
  std::uint64_t seen = 0;
  for (std::uint32_t row = r.start.row;; ++row) {
    for (std::uint32_t col = r.start.col;; ++col) {
      if (seen++ == limit) return;
      f(row, col);
      if (col == r.end.col) break;
    }
    if (row == r.end.row) break;
  }
}

}  // namespace

Reply insert_checkbox(Session& s, const Params& p) {
  const std::vector<RangeRef>& ranges = p.ranges();
  std::uint64_t total = 0;
  for (const RangeRef& r : ranges) {
    total += r.cell_count();
    if (total > max_checkbox_cells) return Err{p.bad("range too large")};
  }
  const std::size_t sheet = p.sheet();
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    Sheet& out = **sh;
    // Effective style to its checkbox style, each derived once.
    std::unordered_map<StyleId, StyleId> boxed;
    auto checkbox_style = [&](StyleId from) {
      auto it = boxed.find(from);
      if (it == boxed.end()) {
        const StyleId to = c.wb.styles.derive(from, [](Style& st) {
          st.num_fmt = NumFmt("checkbox");
          st.align.h = HAlign::Center;
        });
        it = boxed.emplace(from, to).first;
      }
      return it->second;
    };
    for (const RangeRef& r : ranges) {
      each_cell(r, max_checkbox_cells, [&](std::uint32_t row, std::uint32_t col) {
        const StyleId style = checkbox_style(out.style_id(row, col));
        const Cell* cell = out.cell(row, col);
        // An empty box is unticked; anything else stays as it is, formulas and their values too.
        if (!cell || (!cell->formula && cell->value.is_empty()))
          out.set_cell(row, col, Cell(Value::boolean(false), style));
        else
          out.set_style(row, col, style);
        c.touch(sheet, row, col);
      });
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply toggle_checkbox(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  std::vector<RangeRef> ranges;
  if (auto cell = p.cell("cell"))
    ranges.push_back(RangeRef::cell(*cell));
  else
    ranges = (*d)->selection.ranges;
  const std::size_t sheet = p.sheet();
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    Sheet& out = **sh;
    // A selection larger than the limit toggles the first cells of each range only.
    for (const RangeRef& r : ranges) {
      each_cell(r, max_checkbox_cells, [&](std::uint32_t row, std::uint32_t col) {
        const Cell* cell = out.cell(row, col);
        if (!cell || cell->formula || !is_checkbox_cell(c.wb.styles, out, row, col)) return;
        const Value& v = cell->value;
        if (!v.is_empty() && !v.is_bool()) return;
        out.set_value(row, col, Value::boolean(v.is_empty() || !v.as_bool()));
        c.touch(sheet, row, col);
      });
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
