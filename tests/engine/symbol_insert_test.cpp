// A symbol appended to the active cell's entry, and the entry text it starts from: typing that
// text back in gives the same value and kind.
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/insert/entry_text.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

class Symbol : public ViewFixture {
 protected:
  void set(std::string_view a1, Json input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", std::move(input));
    run("cell.set", Json(std::move(p)));
  }
  std::string entry(std::uint32_t r, std::uint32_t c) { return cmd::insert::entry_text(wb(), 0, r, c); }
};

TEST_F(Symbol, AppendsToTheEntry) {
  set("A1", Json("Price"));
  select("A1");
  EXPECT_EQ(run("insert.symbol", json(R"({"char":"€"})")).dump(), R"({"cell":"A1","value":"Price€"})");
  select("B1");
  run("insert.symbol", json(R"({"char":"€"})"));
  EXPECT_EQ(sheet().value(0, 1), Value::text("€"));
  set("C1", Json("12"));
  select("C1");
  const std::size_t steps = doc().undo.size();
  const std::size_t entries = s.journal.size();
  run("insert.symbol", json(R"({"char":"€"})"));
  // The input "12€" goes through the typed-input rules, as if typed.
  EXPECT_EQ(sheet().cell(0, 2)->input_text().substr(0, 2), "12");
  // One edit: one undo step and one journal entry, the symbol's own.
  ASSERT_EQ(doc().undo.size(), steps + 1);
  EXPECT_EQ(doc().undo.back().label, "Symbol");
  ASSERT_EQ(s.journal.size(), entries + 1);
  EXPECT_EQ(s.journal.back().id, "insert.symbol");
}

TEST_F(Symbol, ALockedCellOfAProtectedSheetIsRefusedAndKept) {
  set("A1", Json("Price"));
  select("A1");
  run("review.protectSheet");
  const WorkbookSnapshot before = doc().wb;
  EXPECT_FALSE(fail("insert.symbol", R"({"char":"€"})").empty());
  EXPECT_EQ(doc().wb, before);
}

TEST_F(Symbol, FormulaThatNoLongerParsesIsReported) {
  set("A2", Json("=A1+1"));
  select("A2");
  EXPECT_EQ(fail("insert.symbol", R"({"char":"€"})").rfind("There's a problem with this formula: ", 0), 0u);
  EXPECT_EQ(sheet().cell(1, 0)->formula->text(), "A1+1");
}

TEST_F(Symbol, WithoutCharTheEntryStaysTheSame) {
  // Texts that read as other kinds, and numbers past fifteen digits, come back unchanged.
  set("A1", Json("'TRUE"));
  set("A2", Json("'0012"));
  set("A3", Json("'=1+1"));
  set("A4", Json("'2024-01-05"));
  set("A5", Json("''quoted"));
  set("A6", Json("-abc"));
  auto precise = std::make_shared<Workbook>(wb());
  Sheet& sh = *precise->sheet_mut(0);
  sh.set_cell(6, 0, Cell(Value::number(0.1 + 0.2)));
  sh.set_cell(7, 0, Cell(Value::number(1234567890.1234567)));
  doc().wb = precise;
  doc().calc->rebuild(*precise);
  const Workbook before = wb();
  for (std::uint32_t r = 0; r < 8; ++r) {
    select(CellRef{r, 0}.a1());
    run("insert.symbol");
    EXPECT_EQ(sheet().cell(r, 0)->value, before.sheet(0).cell(r, 0)->value) << r;
  }
  EXPECT_EQ(entry(0, 0), "'TRUE");
  EXPECT_EQ(entry(4, 0), "''quoted");
  EXPECT_EQ(entry(6, 0), "0.30000000000000004");
  EXPECT_EQ(entry(10, 0), "");
}

TEST_F(Symbol, EntryTextTable) {
  struct Case {
    const char* input;
    const char* entry;
  };
  const Case cases[] = {
      {"Price", "Price"}, {"42", "42"}, {"TRUE", "TRUE"}, {"#N/A", "#N/A"}, {"=SUM(1,2)", "=SUM(1,2)"},
      {"'42", "'42"},     {"'#N/A", "'#N/A"}, {"'+a", "'+a"}, {"12%", "0.12"}, {"a b", "a b"},
  };
  for (const Case& c : cases) {
    set("A1", Json(c.input));
    EXPECT_EQ(entry(0, 0), c.entry) << c.input;
  }
  // A text-formatted cell takes every entry as text: no apostrophe is needed there.
  run("home.numberFormat", json(R"({"range":"B1","format":"Text"})"));
  set("B1", Json("42"));
  EXPECT_EQ(sheet().cell(0, 1)->value, Value::text("42"));
  EXPECT_EQ(cmd::insert::entry_text(wb(), 0, 0, 1), "42");
  EXPECT_EQ(cmd::insert::text_entry(wb(), 0, 0, 0, "007"), "'007");
  EXPECT_EQ(cmd::insert::text_entry(wb(), 0, 0, 1, "007"), "007");
}

}  // namespace
}  // namespace quorvane
