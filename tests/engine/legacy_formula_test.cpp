// Ordinary formulas read from files through the commands: copies made by fill and paste keep
// computing the way their source does, while a formula typed in is dynamic.
#include <string>

#include <gtest/gtest.h>

#include "engine/file/file_bytes.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace {

// Checks that a formula marked `legacy` in a file keeps that mark through fill and paste, and that
// typing the same formula clears it. The workbook is built in memory, written as JSON and opened
// in a session, and the later commands build on the cells left by the earlier ones. Results are
// read back through the session's current document.
Json params(std::string_view text) { return *parse_json(text); }

TEST(LegacyFormulaCommands, CopiesKeepTheModeAndTypingMakesItDynamic) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 8; ++r) s->set_value(r, 1, Value::number(10.0 * (r + 1)));
  Formula f("B1:B5*2");
  f.legacy = true;
  s->set_cell(2, 0, Cell::with_formula(std::move(f)));

  Session session;
  session.new_workbook();
  JsonObject open;
  open.set("base64", Json(io::base64_encode(write_workbook_json(wb))));
  open.set("name", Json("in.json"));
  ASSERT_TRUE(session.execute("file.open", Json(std::move(open))));
  // Null stands for both a missing cell and a cell without a formula, so the ASSERT_TRUE on it has
  // to come before the pointer is used.
  auto formula = [&](std::uint32_t row, std::uint32_t col) -> FormulaPtr {
    const Cell* c = (*session.doc())->wb->sheet(0).cell(row, col);
    return c && c->formula ? c->formula.ptr() : nullptr;
  };
  auto value = [&](std::uint32_t row, std::uint32_t col) { return (*session.doc())->wb->sheet(0).value(row, col); };

  auto filled = session.execute("edit.fillDown", params(R"({"range":"A3:A4"})"));
  ASSERT_TRUE(filled) << filled.error().text();
  ASSERT_TRUE(formula(3, 0));
  EXPECT_EQ(formula(3, 0)->text(), "B2:B6*2");
  EXPECT_TRUE(formula(3, 0)->legacy);
  EXPECT_EQ(value(3, 0), Value::number(80));  // B4, intersected on row 4
  EXPECT_TRUE((*session.doc())->wb->sheet(0).spill_ranges.empty());

  // Pasting three rows further down shifts the area by three, B1:B5 to B4:B8, and row 6 meets it
  // at B6, so the value is 60 * 2 = 120.
  ASSERT_TRUE(session.execute("edit.copy", params(R"({"range":"A3"})")));
  auto pasted = session.execute("edit.paste", params(R"({"at":"A6"})"));
  ASSERT_TRUE(pasted) << pasted.error().text();
  ASSERT_TRUE(formula(5, 0));
  EXPECT_EQ(formula(5, 0)->text(), "B4:B8*2");
  EXPECT_TRUE(formula(5, 0)->legacy);
  EXPECT_EQ(value(5, 0), Value::number(120));

  auto typed = session.execute("cell.set", params(R"({"cell":"A3","input":"=B1:B5*2"})"));
  ASSERT_TRUE(typed) << typed.error().text();
  ASSERT_TRUE(formula(2, 0));
  EXPECT_FALSE(formula(2, 0)->legacy);
}

}  // namespace
}  // namespace quorvane
