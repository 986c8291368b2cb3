// A session with one new workbook and the helpers the what-if tests share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/session.h"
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
  // Appends an empty sheet straight to the snapshot.
  void add_sheet(std::string_view name) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    copy->sheets.push_back(Workbook::share(Sheet(name)));
    doc().wb = copy;
    doc().calc->rebuild(*copy);
  }
  // What the cell holds as typed: "=" and the formula, else the value's text.
  std::string input(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    const Cell* c = at ? sheet(sheet_index).cell(at->row, at->col) : nullptr;
    return c ? c->input_text() : std::string();
  }
  std::string shown(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).value(at->row, at->col).display() : "?";
  }
  // The cells of a range as "a|b;c|d".
  std::string block(std::string_view range, std::size_t sheet_index = 0) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (row != r.start.row) out += ';';
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        if (col != r.start.col) out += '|';
        out += sheet(sheet_index).value(row, col).display();
      }
    }
    return out;
  }
};

}  // namespace quorvane::whatif_testing
