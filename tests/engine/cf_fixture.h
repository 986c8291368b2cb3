// A workbook built in code with values and conditional-format rules, and the look of its cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/cell_ref.h"
#include "engine/cf/look.h"
#include "model/workbook.h"

namespace quorvane::cf_testing {

inline CellRef at(std::string_view a1) { return RangeRef::parse(a1)->start; }

inline Style filled(std::uint32_t rgb) {
  Style st;
  st.fill = Fill{PatternType::Solid, Color::rgb(rgb), Color::auto_()};
  return st;
}

struct Book {
  Workbook wb;

  Sheet& sh() { return *wb.sheet_mut(0); }
  void put(std::string_view a1, Value v) { sh().set_cell(at(a1).row, at(a1).col, Cell(std::move(v))); }
  // Numbers down a column from `first`.
  void column(std::string_view first, std::vector<double> values) {
    CellRef c = at(first);
    for (double x : values) sh().set_cell(c.row++, c.col, Cell(Value::number(x)));
  }
  // A rule over comma-separated ranges, appended to the list.
  void rule(std::string_view ranges, CfRule r, std::uint32_t priority = 1, bool stop = false) {
    CondFormat cf;
    std::size_t from = 0;
    while (from <= ranges.size()) {
      const std::size_t comma = std::min(ranges.find(',', from), ranges.size());
      cf.ranges.push_back(*RangeRef::parse(ranges.substr(from, comma - from)));
      from = comma + 1;
    }
    cf.rule = std::move(r);
    cf.priority = priority;
    cf.stop_if_true = stop;
    sh().cond_formats.push_back(std::move(cf));
  }
  // The look with a fresh cache.
  std::optional<cf::CfLook> look(std::string_view a1, std::size_t sheet = 0) {
    cf::CfCache cache;
    return cache.look(wb, sheet, at(a1).row, at(a1).col);
  }
  // Whether the styled rules matched the cell.
  bool styled(std::string_view a1) {
    auto l = look(a1);
    return l && l->style;
  }
};

}  // namespace quorvane::cf_testing
