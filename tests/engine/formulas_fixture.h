// A session with one new workbook and the helpers the formulas family's tests share.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane::formulas_testing {

inline Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }
inline Json json(std::string_view text) { return parse_json(text).value(); }

class FormulasFixture : public ::quorvane::engine_testing::SessionFixture {
 protected:
  Json run(std::string_view id, Json params = Json::object()) {
    auto r = s.execute_headless(id, std::move(params));
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? std::string() : r.error().text());
    return r ? *r : Json();
  }
  std::string fail(std::string_view id, Json params = Json::object()) {
    auto r = s.execute_headless(id, std::move(params));
    EXPECT_FALSE(r.has_value()) << id << " gave " << (r ? r->dump() : std::string());
    return r ? std::string() : r.error().text();
  }
  void set(std::string_view cell, std::string_view input) {
    run("cell.set", obj({{"cell", Json(cell)}, {"input", Json(input)}}));
  }
  // Appends an empty sheet straight to the snapshot (no command makes sheets here).
  void add_sheet(std::string_view name) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    copy->sheets.push_back(Workbook::share(Sheet(name)));
    doc().wb = copy;
    doc().calc->rebuild(*copy);
  }
  // What the cell holds as typed: "=" and the formula, else the value's text.
  std::string input(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    if (!at) return "?";
    const Cell* c = sheet(sheet_index).cell(at->row, at->col);
    return c ? c->input_text() : std::string();
  }
  std::string shown(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).value(at->row, at->col).display() : "?";
  }
};

}  // namespace quorvane::formulas_testing
