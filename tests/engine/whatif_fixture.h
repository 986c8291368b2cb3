// A session with one new workbook and the helpers the what-if tests share.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::whatif_testing {

class WhatIfFixture : public ::quorvane::engine_testing::TextFixture {
 protected:
  WhatIfFixture() { headless_ = true; }
  void set(std::string_view cell, std::string_view input) {
    JsonObject o;
    o.set("cell", Json(cell));
    o.set("input", Json(input));
    auto r = s.execute_headless("cell.set", Json(std::move(o)));
    ASSERT_TRUE(r) << cell << ": " << r.error().text();
  }
  void manual() { ASSERT_EQ(run("formulas.calculationOptions", R"({"mode":"manual"})").substr(0, 1), "{"); }
  // The cells of a range as "a|b;c|d".
  std::string block(std::string_view range, std::size_t sheet_index = 0) {
    return engine_testing::block_values(sheet(sheet_index), range);
  }
};

}  // namespace quorvane::whatif_testing
