// A session with one open workbook for the sheet family's tests, with helpers that shape the
// workbook outside the bus and read it back.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::test {

class SheetBook : public ::quorvane::engine_testing::SessionFixture {
 protected:
  Result<Json, EngineError> run(std::string_view id, std::string_view params = "{}") {
    auto p = parse_json(params);
    EXPECT_TRUE(p) << params;
    return s.execute(id, p ? *p : Json::object());
  }
  // The result's compact JSON (and what it told, `with_told`), or the error text after "error: ".
  std::string outcome(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    return r ? with_told(r->dump()) : "error: " + r.error().text();
  }

  // Replaces the workbook with sheets of these names (Sheet1 keeps nothing), the first active,
  // as a file would have loaded it; the history is emptied.
  void sheets(std::initializer_list<std::string_view> names) {
    Workbook book = Workbook::without_sheets();
    for (std::string_view n : names) book.sheets.push_back(Workbook::share(Sheet(n)));
    reload(std::move(book));
  }
  template <class F>
  void change(F f) {
    Workbook book = wb();
    f(book);
    reload(std::move(book));
  }
  void reload(Workbook book) {
    s.close_document(s.active);
    s.add_document(DocState(std::move(book), std::nullopt, "Book1"));
  }

  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& sh : wb().sheets) out.push_back(sh->name);
    return out;
  }
  // The formula text ("=" and the formula) or the display text of a cell.
  std::string cell(std::size_t sheet, std::string_view a1) {
    const CellRef at = *CellRef::parse(a1);
    const Sheet& sh = wb().sheet(sheet);
    const Cell* c = sh.cell(at.row, at.col);
    if (c && c->formula) return "=" + c->formula->text();
    return sh.value(at.row, at.col).display();
  }
  std::string value(std::size_t sheet, std::string_view a1) {
    const CellRef at = *CellRef::parse(a1);
    return wb().sheet(sheet).value(at.row, at.col).display();
  }
  void put(std::size_t sheet, std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    p.set("sheet", Json(sheet));
    auto r = s.execute("cell.set", Json(std::move(p)));
    ASSERT_TRUE(r) << r.error().text();
  }
};

}  // namespace quorvane::test
