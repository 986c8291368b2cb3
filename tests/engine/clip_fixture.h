// A session with one new workbook, and short ways to run commands and read cells by A1 text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/display/display.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::clip_test {

inline Json params(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

class Clip : public ::quorvane::engine_testing::SessionFixture {
 protected:
  static CellRef at(std::string_view a1) { return *CellRef::parse(a1); }
  Value value(std::string_view a1, std::size_t i = 0) {
    auto c = at(a1);
    return sheet(i).value(c.row, c.col);
  }
  // The text the cell shows under its number format.
  std::string display_text(std::string_view a1, std::size_t i = 0) {
    auto c = at(a1);
    return display::value_text(wb(), sheet(i), c.row, c.col);
  }
  std::string formula(std::string_view a1, std::size_t i = 0) {
    const Cell* c = cell(a1, i);
    return c && c->formula ? c->formula->text() : std::string();
  }
  Result<Json, EngineError> run(std::string_view id, std::string_view json = "{}") {
    return s.execute(id, params(json));
  }
  // Runs a command that must succeed and answers its result's JSON text.
  std::string ok(std::string_view id, std::string_view json = "{}") {
    auto r = run(id, json);
    EXPECT_TRUE(r) << id << " " << json << ": " << (r ? "" : r.error().text());
    return r ? r->dump() : std::string();
  }
  std::string fails(std::string_view id, std::string_view json = "{}") {
    auto r = run(id, json);
    EXPECT_FALSE(r) << id << " " << json;
    return r ? std::string() : r.error().text();
  }
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    auto r = s.execute("cell.set", Json(std::move(p)));
    EXPECT_TRUE(r) << a1 << " " << input;
  }
  // Changes the open workbook outside the bus, as loading a file would have left it.
  template <class F>
  void prepare(F f) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    f(*copy);
    doc().wb = std::move(copy);
  }
  Sheet& writable(Workbook& w, std::size_t i = 0) { return *w.sheet_mut(i); }
};

}  // namespace quorvane::clip_test
