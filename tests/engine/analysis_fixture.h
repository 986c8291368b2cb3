// A session with one new workbook and the helpers the analysis tools' tests share.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane::analysis_testing {

class AnalysisFixture : public ::quorvane::engine_testing::TextFixture {
 protected:
  AnalysisFixture() { headless_ = true; }
  std::string tool(std::string_view params) { return run("data.analysisToolPak", params); }
  // The refusal's text; a success fails the test.
  std::string refused(std::string_view params) {
    const std::string r = tool(params);
    EXPECT_TRUE(r.starts_with("error: ")) << r;
    return r.starts_with("error: ") ? r.substr(7) : r;
  }
  void set(std::string_view cell, std::string_view input) {
    Json p = Json::object();
    p.as_object()->set("cell", Json(cell));
    p.as_object()->set("input", Json(input));
    auto r = s.execute_headless("cell.set", std::move(p));
    ASSERT_TRUE(r) << r.error().text();
  }

  const Sheet& active() { return wb().sheet(wb().active_sheet); }
  // The values of a range of a sheet (the active one by default) as "a|b;c|d", empty cells as "".
  std::string shown(std::string_view range, const Sheet* on = nullptr) {
    return engine_testing::block_values(on ? *on : active(), range);
  }
  // The number in a cell of the active sheet; NaN for anything else.
  double number(std::string_view a1, const Sheet* on = nullptr) {
    const Sheet& sh = on ? *on : active();
    const CellRef c = *CellRef::parse(a1);
    const Value v = sh.value(c.row, c.col);
    return v.is_number() ? v.as_number() : std::numeric_limits<double>::quiet_NaN();
  }
  const Style& style_at(std::string_view a1, const Sheet* on = nullptr) {
    const Sheet& sh = on ? *on : active();
    const CellRef c = *CellRef::parse(a1);
    return wb().styles.get(sh.style_id(c.row, c.col));
  }
};

}  // namespace quorvane::analysis_testing
