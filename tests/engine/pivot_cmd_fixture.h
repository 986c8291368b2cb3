// Pivot command tests: a session over one new workbook holding the Region/Year/Sales block on
// Sheet1, commands run from JSON text, and report blocks read back as the cells show them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/display/display.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::pivot_cmd_test {

inline constexpr std::string_view setup_block =
    R"({"range":"A1:C5","values":[["Region","Year","Sales"],["East",2023,10],["West",2023,20],["East",2024,5],["West",2024,7]]})";
inline constexpr std::string_view setup_pivot =
    R"({"source":"A1:C5","rows":["Region"],"columns":["Year"],"values":["Sales"]})";

class PivotSession {
 public:
  Session s;

  PivotSession() { s.new_workbook(); }

  Result<Json, EngineError> run(std::string_view id, std::string_view params = "{}") {
    auto p = parse_json(params);
    if (!p) {
      ADD_FAILURE() << "bad JSON in a test: " << params;
      return Err{EngineError::message("bad JSON")};
    }
    return s.execute(id, *p);
  }
  // The answer's JSON text, or "error: " and the message.
  std::string out(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    return r ? r->dump() : "error: " + r.error().text();
  }
  // Runs a command that must succeed and answers its value.
  Json ok(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    if (!r) {
      ADD_FAILURE() << id << " failed: " << r.error().text();
      return Json();
    }
    return *r;
  }
  // The block on Sheet1 and the default pivot table on a new sheet (Sheet2).
  PivotSession& with_pivot() {
    ok("range.setValues", setup_block);
    ok("insert.pivotTable", setup_pivot);
    return *this;
  }

  const Workbook& wb() const { return *s.documents[s.active].wb; }
  // Changes the document's workbook directly, as a file could have left it.
  template <class F>
  void change(F&& f) {
    DocState& d = s.documents[s.active];
    auto copy = std::make_shared<Workbook>(*d.wb);
    f(*copy);
    d.wb = std::move(copy);
    d.calc->rebuild(*d.wb);
  }
  const Sheet& sheet(std::string_view name) const {
    auto i = wb().sheet_index(name);
    EXPECT_TRUE(i.has_value()) << name;
    return wb().sheet(i.value_or(0));
  }
  // The range's shown texts, cells joined by "," and rows by " / ".
  std::string csv(std::string_view sheet_name, std::string_view range) const {
    const Sheet& sh = sheet(sheet_name);
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (row > r.start.row) out += " / ";
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        if (col > r.start.col) out += ",";
        out += display::value_text(wb(), sh, row, col);
      }
    }
    return out;
  }
  const PivotTable& pivot(std::string_view sheet_name = "Sheet2", std::size_t i = 0) const {
    return sheet(sheet_name).pivots.at(i);
  }
};

inline const std::string report_text =
    "Sum of Sales,Column Labels,, / Row Labels,2023,2024,Grand Total / East,10,5,15 / West,20,7,27 / "
    "Grand Total,30,12,42";

}  // namespace quorvane::pivot_cmd_test
