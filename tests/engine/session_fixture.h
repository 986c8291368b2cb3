// A session with one new workbook: the fixture the engine's command tests build on, each adding
// the few helpers its family needs. `CommandFixture` adds running commands from JSON parameters,
// `HeadlessFixture` runs them as a caller without a user interface does, and `TextFixture` runs
// them from parameter texts and answers in text, for tests that compare answers and refusals.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane::engine_testing {

inline Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }
inline Json json(std::string_view text) { return parse_json(text).value(); }

// The values of a range of a sheet as "a|b;c|d": "|" between cells, ";" between rows, an empty
// cell as "".
inline std::string block_values(const Sheet& sheet, std::string_view range) {
  const RangeRef r = *RangeRef::parse(range);
  std::string out;
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
    if (row != r.start.row) out += ';';
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
      if (col != r.start.col) out += '|';
      out += sheet.value(row, col).display();
    }
  }
  return out;
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override { s.new_workbook(); }
  DocState& doc() { return **s.doc(); }
  const Workbook& wb() { return *doc().wb; }
  const Sheet& sheet(std::size_t i = 0) { return wb().sheet(i); }

  // Changes the document's snapshot in place, as a loaded file would have held it: `f` gets the
  // workbook and its first sheet.
  void change_snapshot(const std::function<void(Workbook&, Sheet&)>& f) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    f(*copy, *copy->sheet_mut(0));
    doc().wb = copy;
    doc().calc->rebuild(*copy);
  }
  // Appends an empty sheet straight to the snapshot, as a loaded file would have held it.
  void add_sheet(std::string_view name) {
    change_snapshot([&](Workbook& wb, Sheet&) { wb.sheets.push_back(Workbook::share(Sheet(name))); });
  }
  // The stored cell at A1 text, or null (also for text that names no cell).
  const Cell* cell(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).cell(at->row, at->col) : nullptr;
  }
  // What the cell holds as typed: "=" and the formula, else the value's text.
  std::string input(std::string_view a1, std::size_t sheet_index = 0) {
    if (!CellRef::parse(a1)) return "?";
    const Cell* c = cell(a1, sheet_index);
    return c ? c->input_text() : std::string();
  }
  // The value's own text, without number formats; "?" for text that names no cell.
  std::string shown(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).value(at->row, at->col).display() : "?";
  }

  // The warnings the last command told beside its answer, as a JSON list ("[]" for none).
  std::string told() const {
    JsonArray list;
    for (const std::string& w : s.warnings) list.emplace_back(w);
    return Json(std::move(list)).dump();
  }
  // An answer's text as the helpers that give text show it: the answer, then " told " and the
  // warnings told beside it, when there are any.
  std::string with_told(std::string answer) const {
    return s.warnings.empty() ? answer : answer + " told " + told();
  }

  Session s;
};

// Commands run through Session::execute, so the requests a command leaves for a user interface
// (a dialog, an edit to begin) stay in `s.requests` for the test to read.
class CommandFixture : public SessionFixture {
 protected:
  Json run(std::string_view id, Json params = Json::object()) {
    auto r = call(id, std::move(params));
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? std::string() : r.error().text());
    return r ? *r : Json();
  }
  std::string fail(std::string_view id, Json params = Json::object()) {
    auto r = call(id, std::move(params));
    EXPECT_FALSE(r.has_value()) << id << " gave " << (r ? r->dump() : std::string());
    return r ? std::string() : r.error().text();
  }
  void set(std::string_view cell, std::string_view input) {
    run("cell.set", obj({{"cell", Json(cell)}, {"input", Json(input)}}));
  }
  Result<Json, EngineError> call(std::string_view id, Json params) {
    return headless_ ? s.execute_headless(id, std::move(params)) : s.execute(id, std::move(params));
  }

  bool headless_ = false;
};

// Commands run through Session::execute_headless: requests are dropped, and a command that asks
// for the open or save-as dialog fails for want of a path.
class HeadlessFixture : public CommandFixture {
 protected:
  HeadlessFixture() { headless_ = true; }
};

// Commands run from a JSON text of parameters, their answer given as text: the answer's JSON (and
// what it told, `with_told`), or "error: " and the refusal. A parameter text that is no JSON fails the test.
class TextFixture : public SessionFixture {
 protected:
  std::string run(std::string_view id, std::string_view params = "{}") {
    auto parsed = parse_json(params);
    EXPECT_TRUE(parsed.has_value()) << "not JSON: " << params;
    if (!parsed) return "bad json";
    auto r = headless_ ? s.execute_headless(id, std::move(*parsed)) : s.execute(id, std::move(*parsed));
    return r ? with_told(r->dump()) : "error: " + r.error().text();
  }
  // The rows (a JSON text) entered from the cell `at` on, as "range.setValues" enters them.
  void values(std::string_view at, std::string_view rows) {
    const std::string r =
        run("range.setValues", std::string(R"({"range":")") + std::string(at) + R"(","values":)" + std::string(rows) + "}");
    ASSERT_TRUE(r.starts_with(R"({"cells":)")) << r;
  }

  bool headless_ = false;  // through Session::execute_headless
};

}  // namespace quorvane::engine_testing
