// Reading a pivot source: resolving its text, the block's header names, formats and flags,
// and its records.
#include "engine/pivot/source.h"

#include <gtest/gtest.h>

#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;

std::string block_text(const Workbook& wb, std::string_view text, std::size_t sheet = 0) {
  auto at = pivot::resolve_inner(wb, text, sheet, 0);
  if (!at) return at.error();
  return wb.sheet(at->sheet).name + "!" + at->range.a1();
}

std::string names_of(const pivot::Source& s) {
  std::string out;
  for (const std::string& n : s.names) out += (out.empty() ? "" : ",") + n;
  return out;
}

TEST(PivotSource, TextsResolveToBlocks) {
  Workbook wb = book(R"({"Main": [["x"]], "Sheet2": [["a"]], "It's": [["b"]], "Used": [[], [null, 1], [], [], [],
                        [], [], [], [null, null, null, null, null, 2]], "Empty": []})");
  wb.names.push_back(DefinedName{"Data", std::nullopt, "Sheet2!$A$1:$D$50"});
  wb.names.push_back(DefinedName{"Local", 0, "B2:C3"});  // scoped to Main
  // A chain of names: Chain1 -> Chain2 -> ... -> Chain5 -> a range.
  for (int i = 1; i <= 4; ++i)
    wb.names.push_back(DefinedName{"Chain" + std::to_string(i), std::nullopt, "=Chain" + std::to_string(i + 1)});
  wb.names.push_back(DefinedName{"Chain5", std::nullopt, "Sheet2!A1:B2"});
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  constexpr Case cases[] = {
      {"=Sheet2!A1:C10", "Sheet2!A1:C10"},
      {" Sheet2!A1:C10  ", "Sheet2!A1:C10"},
      {"'Sheet2'!A1:C10", "Sheet2!A1:C10"},
      {"==  sheet2!$A$1:$C$10", "Sheet2!A1:C10"},
      {"'It''s'!A1:B3", "It's!A1:B3"},
      {"A1:C10", "Main!A1:C10"},
      {"C3", "Main!C3"},
      {"Data", "Sheet2!A1:D50"},
      {"local", "Main!B2:C3"},
      {"Chain2", "Sheet2!A1:B2"},  // four names deep
      {"chain1", "The reference isn't valid."},  // five
      {"Used!A:C", "Used!B2:C9"},
      {"Used!3:4", "Used!B3:F4"},
      {"Empty!A:C", "The reference isn't valid."},
      {"Used!H:J", "The reference isn't valid."},  // outside the used range
      {"Nowhere!A1:B2", "The reference isn't valid."},
      {"Sheet2!Data", "The reference isn't valid."},
      {"NoSuchName", "The reference isn't valid."},
      {" = ", "The reference isn't valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(block_text(wb, c.text), c.want);
  }
  // An unqualified range needs the pivot table's own sheet to exist.
  EXPECT_EQ(block_text(wb, "A1:B2", 9), "The reference isn't valid.");
  // A name scoped to one sheet is not seen from another.
  EXPECT_EQ(block_text(wb, "Local", 1), "The reference isn't valid.");
}

TEST(PivotSource, TablesReadHeaderAndDataRows) {
  Workbook wb = book(R"({"Sheet1": [["Region", "Sales"], ["East", 1], ["West", 2], ["Total", 3]]})");
  Table t;
  t.name = "Sales";
  t.range = *RangeRef::parse("A1:B4");
  t.totals_row = true;
  Table bare = t;
  bare.name = "Bare";
  bare.header_row = false;
  bare.totals_row = false;
  wb.sheet_mut(0)->tables = {t, bare};
  EXPECT_EQ(block_text(wb, "SALES"), "Sheet1!A1:B3");
  auto src = pivot::read_source(wb, "Sales", 0);
  ASSERT_TRUE(src) << src.error();
  EXPECT_EQ(src->rows.size(), 2u);
  EXPECT_EQ(block_text(wb, "Bare"), "The table needs a header row to be used as a PivotTable source.");
}

TEST(PivotSource, SizeIsCheckedBeforeAnyCellIsRead) {
  // Row 1 is blank, so a block that were read would fail on its header instead.
  const Workbook wb = book(R"({"Sheet1": []})");
  auto big = pivot::read_source(wb, "A1:" + col_to_letters(3161) + "3163", 0);  // 3,163 x 3,162
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "The source range is too large for a PivotTable.");
  auto fits = pivot::read_source(wb, "A1:J1000000", 0);  // exactly 10,000,000 cells
  ASSERT_FALSE(fits);
  EXPECT_EQ(fits.error(),
            "The PivotTable field name is not valid. To create a PivotTable, you must use data that is organized "
            "as a list with labeled columns.");
}

TEST(PivotSource, HeaderNamesAreTrimmedAndMadeUnique) {
  const Workbook wb = book(R"({"Sheet1": [
    ["Amount", " amount ", "AMOUNT", "Sales", "sales", "Sales", "Q", "Q2", "Q", 2024, "amount2"]]})");
  auto src = pivot::read_source(wb, "A1:K1", 0);
  ASSERT_TRUE(src) << src.error();
  EXPECT_EQ(names_of(*src), "Amount,amount2,AMOUNT3,Sales,sales2,Sales3,Q,Q2,Q3,2024,amount22");
  EXPECT_EQ(src->col("SALES2"), 4u);
  EXPECT_EQ(src->col(" Sales"), std::nullopt);  // no trimming
  EXPECT_TRUE(src->rows.empty());
  EXPECT_EQ(src->formats, std::vector<std::string>(11, "General"));

  const Workbook blank = book(R"({"Sheet1": [["A", "\u00a0 \u3000", null]]})");
  auto refused = pivot::read_source(blank, "A1:C1", 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "The PivotTable field name is not valid. To create a PivotTable, you must use data that is organized "
            "as a list with labeled columns.");
}

TEST(PivotSource, HeaderFormulasShowWhenTheSheetShowsFormulas) {
  Workbook wb = book(R"({"Sheet1": [[{"v": "Total", "f": "\"To\"&\"tal\""}], [1]]})");
  EXPECT_EQ(names_of(*pivot::read_source(wb, "A1:A2", 0)), "Total");
  wb.sheet_mut(0)->view.show_formulas = true;
  EXPECT_EQ(names_of(*pivot::read_source(wb, "A1:A2", 0)), "=\"To\"&\"tal\"");
  // Protected with the formula hidden: the value again.
  Sheet& sh = *wb.sheet_mut(0);
  sh.protection = SheetProtection{};
  Style hidden;
  hidden.protection.hidden = true;
  Cell c = *sh.cell(0, 0);
  c.style = wb.styles.intern(hidden);
  sh.set_cell(0, 0, c);
  EXPECT_EQ(names_of(*pivot::read_source(wb, "A1:A2", 0)), "Total");
}

TEST(PivotSource, ColumnFlagsAndFormats) {
  Workbook wb = book(R"({"Sheet1": [
    ["Mixed", "Numbers", "Nothing", "Date", "Styled row", "Text"],
    [1, 3, null, {"v": 45000, "fmt": "yyyy-mm-dd"}, null, ""],
    [2, null, null, 45001, null, "a"],
    ["x", 4, null, null, null, null]]})");
  Style money;
  money.num_fmt = NumFmt("#,##0.00");
  wb.sheet_mut(0)->rows[1].style = wb.styles.intern(money);
  auto src = pivot::read_source(wb, "A1:F4", 0);
  ASSERT_TRUE(src) << src.error();
  EXPECT_EQ(src->numeric, (std::vector<bool>{false, true, false, true, false, false}));
  EXPECT_EQ(src->dates, (std::vector<bool>{false, false, false, true, false, false}));
  // The first data row's own style where a cell is stored (an empty text too), else the row's.
  EXPECT_EQ(src->formats, (std::vector<std::string>{"General", "General", "#,##0.00", "yyyy-mm-dd", "#,##0.00",
                                                    "General"}));
}

TEST(PivotSource, RecordsSkipEmptyRowsOnly) {
  Workbook wb = book(R"({"Sheet1": [
    ["A", "B"], [1, null], [null, null], [null, ""], [{"fmt": "0.0"}, null], [null, "#N/A"]]})");
  auto src = pivot::read_source(wb, "A1:B6", 0);
  ASSERT_TRUE(src) << src.error();
  // The empty row and the row holding only a style are no records; an empty text is a value.
  ASSERT_EQ(src->rows.size(), 3u);
  EXPECT_EQ(value_text(src->rows[0][0]), "1");
  EXPECT_EQ(value_text(src->rows[0][1]), "~");
  EXPECT_EQ(value_text(src->rows[1][1]), "\"\"");
  EXPECT_EQ(value_text(src->rows[2][1]), "#N/A");
  // Spilled results count as what the cells show; an array shows its top-left element.
  Sheet& sh = *wb.sheet_mut(0);
  sh.spilled_values[CellRef{2, 0}] = Value::number(7);
  sh.set_value(2, 1, Value::array(Array::row({Value::text("top"), Value::text("next")})));
  src = pivot::read_source(wb, "A1:B6", 0);
  ASSERT_EQ(src->rows.size(), 4u);
  EXPECT_EQ(value_text(src->rows[1][0]), "7");
  EXPECT_EQ(value_text(src->rows[1][1]), "\"top\"");
  EXPECT_EQ(src->range, *RangeRef::parse("A1:B6"));
  EXPECT_EQ(src->sheet, 0u);
}

}  // namespace
}  // namespace quorvane
