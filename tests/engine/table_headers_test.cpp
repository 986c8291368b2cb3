// Table header upkeep inside the edit wrapper.
#include "engine/edit/table_headers.h"

#include <gtest/gtest.h>

#include "engine/edit/edit.h"
#include "engine/structure/edit_wrapper.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace {

// Checks that an edit to a table's header row keeps column names, header cells and structured
// references in step. SetUp puts one table and two formulas that refer to it into a session;
// type() writes header cells inside structure::edit, and the upkeep has run by the time it
// returns. The tests then read the outcome from documents[0] through names(), header() and
// formula().
class HeaderUpkeep : public testing::Test {
 protected:
  // Table1 over A1:C3 with columns Sales, Region, Column3; a formula beside and one on Sheet2.
  void SetUp() override {
    Workbook wb;
    auto sheet = std::make_shared<Sheet>(wb.sheet(0));
    Table t;
    t.name = "Table1";
    t.range = RangeRef(0, 0, 2, 2);
    for (const char* name : {"Sales", "Region", "Column3"}) {
      t.columns.push_back(TableColumn{name});
      sheet->set_value(0, static_cast<std::uint32_t>(t.columns.size() - 1), Value::text(name));
    }
    sheet->tables.push_back(t);
    sheet->set_cell(1, 4, Cell::with_formula(Formula("=SUM(Table1[Column3])")));
    wb.sheets[0] = sheet;
    auto other = std::make_shared<Sheet>("Sheet2");
    other->set_cell(0, 0, Cell::with_formula(Formula("=SUM(table1[column3])+SUM(Table1[Sales])")));
    wb.sheets.push_back(other);
    s.add_document(DocState(std::move(wb), std::nullopt, "Book1"));
  }

  // An empty value removes the header cell, other values are written as given. The pairs go in as
  // one edit, so the upkeep meets them together.
  Result<void, EngineError> type(std::vector<std::pair<std::uint32_t, Value>> cells) {
    return structure::edit(s, [&](edit::Ctx& c) -> Result<void, EngineError> {
      auto sheet = c.sheet_mut(0);
      for (auto& [col, v] : cells) {
        if (v.is_empty())
          (*sheet)->remove_cell(0, col);
        else
          (*sheet)->set_value(0, col, v);
        // Reached by both branches, so a removed header is reported just like a written one.
        c.touch(0, 0, col);
      }
      return {};
    });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const TableColumn& c : s.documents[0].wb->sheet(0).tables[0].columns) out.push_back(c.name);
    return out;
  }
  std::string header(std::uint32_t col) const {
    const Value v = s.documents[0].wb->sheet(0).value(0, col);
    return v.is_text() ? v.as_text() : "<not text>";
  }
  std::string formula(std::size_t sheet, std::uint32_t row, std::uint32_t col) const {
    return s.documents[0].wb->sheet(sheet).cell(row, col)->formula->text();
  }
  Session s;
};

TEST_F(HeaderUpkeep, DuplicateNameGetsACounterAndFormulasFollow) {
  ASSERT_TRUE(type({{2, Value::text("Region")}}));
  EXPECT_EQ(names(), (std::vector<std::string>{"Sales", "Region", "Region2"}));
  EXPECT_EQ(header(2), "Region2");
  // Column 1 already holds Region, so the copy typed into column 2 gets the suffix 2. Both
  // spellings of the old name follow, while table1 keeps its own letters.
  EXPECT_EQ(formula(0, 1, 4), "SUM(Table1[Region2])");
  EXPECT_EQ(formula(1, 0, 0), "SUM(table1[Region2])+SUM(Table1[Sales])");
}

TEST_F(HeaderUpkeep, LetterCaseRenamesWithoutRewriting) {
  ASSERT_TRUE(type({{0, Value::text("sales")}}));
  EXPECT_EQ(names()[0], "sales");
  // References match in any letter case, so Sales still finds sales and the text can stay.
  EXPECT_EQ(formula(1, 0, 0), "SUM(table1[column3])+SUM(Table1[Sales])");
}

TEST_F(HeaderUpkeep, ClearedNumbersAndDuplicatesInOneEdit) {
  ASSERT_TRUE(type({{1, Value()}}));
  EXPECT_EQ(names()[1], "Column2");
  EXPECT_EQ(header(1), "Column2");
  ASSERT_TRUE(type({{0, Value::number(2024)}}));
  EXPECT_EQ(names()[0], "2024");
  // header() gives "<not text>" for a number, so this also shows that the cell was turned into
  // text.
  EXPECT_EQ(header(0), "2024");
  ASSERT_TRUE(type({{0, Value::text("A")}, {1, Value::text("A")}, {2, Value::text("A")}}));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "A2", "A3"}));
}

TEST_F(HeaderUpkeep, SwappedNames) {
  ASSERT_TRUE(type({{0, Value::text("Region")}, {1, Value::text("Sales")}}));
  // Region still belongs to column 1 when column 0 is settled, which gives Region2; that leaves
  // Sales free for column 1.
  EXPECT_EQ(names(), (std::vector<std::string>{"Region2", "Sales", "Column3"}));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST_F(HeaderUpkeep, BlankTextNamesTheColumnByPosition) {
  ASSERT_TRUE(type({{2, Value::text("\xE3\x80\x80 ")}}));  // ideographic space and a blank
  EXPECT_EQ(names()[2], "Column3");
  EXPECT_EQ(header(2), "Column3");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST_F(HeaderUpkeep, LongFormulaChainsAreRewrittenWithoutDeepRecursion) {
  // Built as a tree: formula text that long would be refused by the parser.
  Expr chain = Expr::struct_ref(StructRef{"Table1", {}, "Column3", std::nullopt});
  // Each turn puts the chain so far on the left, giving a tree 200,000 levels deep; one call per
  // level could exhaust the stack.
  for (int i = 0; i < 200'000; ++i) chain = Expr::binary(BinaryOp::Add, std::move(chain), Expr::number(1));
  {
    auto wb = std::make_shared<Workbook>(*s.documents[0].wb);
    auto sheet = std::make_shared<Sheet>(wb->sheet(0));
    sheet->set_cell(5, 5, Cell::with_formula(Formula::from_expr(std::move(chain))));
    ASSERT_TRUE(sheet->cell(5, 5)->formula->has_tree());
    wb->sheets[0] = sheet;
    s.documents[0].wb = wb;
  }
  ASSERT_TRUE(type({{2, Value::text("Total")}}));
  // 13 characters of reference and 4 for "+1+1" make the 17 compared.
  EXPECT_EQ(formula(0, 5, 5).substr(0, 17), "Table1[Total]+1+1");
}

}  // namespace
}  // namespace quorvane
