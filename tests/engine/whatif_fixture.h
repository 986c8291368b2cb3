// A session with one new workbook and the helpers the what-if tests share.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::whatif_testing {

class WhatIfFixture : public ::quorvane::engine_testing::SessionFixture {
 protected:
  // The command's result as compact JSON, or "error: " and its message.
  std::string run(std::string_view id, std::string_view params = "{}") {
    auto p = parse_json(params);
    EXPECT_TRUE(p.has_value()) << params;
    auto r = s.execute_headless(id, p ? *p : Json::object());
    return r ? r->dump() : "error: " + r.error().text();
  }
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
