// Formulas and names of built .xls workbooks: shared and array formulas, text results after
// them, missing shared formulas, print areas and the names that are dropped or reported.
#include <gtest/gtest.h>

#include "formats/xls/xls_read.h"
#include "xls_fixture.h"

namespace quorvane {
namespace {

using namespace test::biff;

using Read = Result<std::pair<Workbook, ReadReport>, IoError>;

std::string formula_at(const Sheet& s, std::uint32_t row, std::uint32_t col) {
  const Cell* c = s.cell(row, col);
  return c && c->formula ? c->formula->text() : "<none>";
}

int count(const Read& r, std::string_view w) {
  int n = 0;
  for (const std::string& x : r->second.warnings()) n += x == w;
  return n;
}

TEST(XlsFormulaRead, SharedFormulas) {
  auto r = read_xls(one_sheet(shared_b1_b10()));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = *r->first.sheets[0];
  for (std::uint32_t row = 0; row < 10; ++row) {
    EXPECT_EQ(formula_at(s, row, 1), "A" + std::to_string(row + 1) + "+1");
    EXPECT_EQ(s.value(row, 1), Value::number(row + 2));  // the saved result stays until calculation
  }
  EXPECT_EQ(r->second.warnings().size(), 1u);
}

TEST(XlsFormulaRead, ArrayFormulasAndTextResults) {
  const std::string sum_a = u8(0x25) + u16(0) + u16(2) + u16(0xC000) + u16(0xC000);  // A1:A3
  const std::string body = formula(0, 1, exp_token(0, 1), 1) + array_rec(0, 2, 1, 1, sum_a) +
                           formula(1, 1, exp_token(0, 1), 2) + formula(2, 1, exp_token(0, 1), 3) +
                           // A one-cell array keeps its one-cell block; its text result follows the ARRAY record.
                           text_formula(5, 0, exp_token(5, 0)) + array_rec(5, 5, 0, 0, u8(0x17) + u8(1) + u8(0) + "x") +
                           rec(0x0207, str16("x")) +
                           // A shared formula's text result after the SHRFMLA record.
                           text_formula(6, 0, exp_token(6, 0)) + shrfmla(6, 6, 0, 0, u8(0x17) + u8(1) + u8(0) + "y") +
                           rec(0x0207, str16("y")) +
                           // Two cells pointing at a shared formula that is not there.
                           formula(8, 0, exp_token(20, 20), 7) + formula(9, 0, exp_token(20, 20), 8);
  auto r = read_xls(one_sheet(body));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = *r->first.sheets[0];
  ASSERT_NE(s.cell(0, 1), nullptr);
  ASSERT_TRUE(s.cell(0, 1)->formula);
  EXPECT_EQ(s.cell(0, 1)->formula->text(), "A1:A3");
  EXPECT_EQ(s.cell(0, 1)->formula->array, (RangeRef{CellRef{0, 1}, CellRef{2, 1}}));
  // The rest of the block is the array formula's to fill; until it does, it shows the saved values.
  EXPECT_EQ(s.cell(1, 1), nullptr);
  EXPECT_EQ(s.cell(2, 1), nullptr);
  EXPECT_EQ(s.spill_ranges.at(CellRef{0, 1}), (RangeRef{CellRef{0, 1}, CellRef{2, 1}}));
  EXPECT_EQ(s.value(1, 1), Value::number(2));
  EXPECT_EQ(s.value(2, 1), Value::number(3));
  ASSERT_TRUE(s.cell(5, 0) && s.cell(5, 0)->formula);
  // Array evaluation within a block of one cell: the top-left value of the result, never a spill.
  EXPECT_EQ(s.cell(5, 0)->formula->array, RangeRef::cell(CellRef{5, 0}));
  EXPECT_FALSE(s.cell(5, 0)->formula->legacy);
  EXPECT_EQ(s.value(5, 0), Value::text("x"));
  EXPECT_EQ(formula_at(s, 6, 0), "\"y\"");
  EXPECT_EQ(s.value(6, 0), Value::text("y"));
  EXPECT_EQ(formula_at(s, 8, 0), "<none>");
  EXPECT_EQ(s.value(9, 0), Value::number(8));
  EXPECT_EQ(count(r, "Some formulas use a shared formula that is missing from the file; their saved results were "
                     "kept as values."),
            1);
}

TEST(XlsFormulaRead, UnreadableFormulasKeepTheirResults) {
  const std::string body = formula(0, 0, u8(0x18) + u8(0), 5) + formula(1, 0, u8(0x02) + u32(0), 6) +
                           formula(2, 0, u8(0x18) + u8(0), 7) + rec(0x0236, std::string(16, '\0'));
  auto r = read_xls(one_sheet(body));
  ASSERT_TRUE(r);
  const Sheet& s = *r->first.sheets[0];
  EXPECT_EQ(s.value(0, 0), Value::number(5));
  EXPECT_EQ(formula_at(s, 0, 0), "<none>");
  EXPECT_EQ(count(r, "Some formulas use natural-language formulas; their saved results were kept as values."), 1);
  EXPECT_EQ(count(r, "Some formulas use what-if data tables; their saved results were kept as values."), 1);
  EXPECT_EQ(count(r, "What-if data tables are not supported; their values were kept."), 1);
}

TEST(XlsFormulaRead, DefinedNames) {
  const std::string area_a1_b2 = u8(0x3B) + u16(0) + u16(0) + u16(1) + u16(0) + u16(1);
  const std::string titles = u8(0x3B) + u16(0) + u16(0) + u16(1) + u16(0) + u16(255);  // rows 1:2
  const std::string ext = u8(0x3A) + u16(1) + u16(0) + u16(0);
  const std::string globals =
      default_xfs() + rec(0x01AE, u16(3) + u16(0x0401)) + rec(0x01AE, u16(1) + u16(0)) +
      rec(0x0017, u16(3) + u16(0) + u16(1) + u16(1) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0)) +
      name_rec(0x20, std::string(1, '\x06'), 2, area_a1_b2) +   // Print_Area of Data
      name_rec(0x20, std::string(1, '\x07'), 2, titles) +       // Print_Titles of Data
      name_rec(0x20, std::string(1, '\x06'), 0, area_a1_b2) +   // workbook-scoped: dropped
      name_rec(0x21, std::string(1, '\x0D'), 2, area_a1_b2) +   // _FilterDatabase: dropped
      name_rec(0x00, "Empty", 0, "") +                         // no formula: dropped silently
      name_rec(0x00, "Outside", 0, ext) +                      // another workbook: #REF!
      name_rec(0x00, "OnChart", 1, u8(0x1E) + u16(1)) +        // scoped to a skipped sheet
      name_rec(0x02, "Macro", 0, u8(0x1E) + u16(1)) +          // macro name: reported
      name_rec(0x01, "Rate", 2, u8(0x1E) + u16(5)) +           // hidden, scoped to Data
      name_rec(0x00, "Whole", 0, u8(0x3A) + u16(2) + u16(0) + u16(0));  // names the chart sheet
  auto r = read_xls(file(stream(globals, {{"Chart1", "", 2}, {"Data", formula(0, 0, u8(0x23) + u32(9), 5)}})));
  ASSERT_TRUE(r) << r.error().text();
  const Workbook& wb = r->first;
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& data = *wb.sheets[0];
  EXPECT_EQ(data.print.print_areas, (std::vector{RangeRef{CellRef{0, 0}, CellRef{1, 1}}}));
  EXPECT_EQ(data.print.title_rows, (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_EQ(formula_at(data, 0, 0), "Rate");
  ASSERT_EQ(wb.names.size(), 3u);
  EXPECT_EQ(wb.names[0], (DefinedName{"Outside", std::nullopt, "#REF!", "", false}));
  EXPECT_EQ(wb.names[1], (DefinedName{"Rate", 0, "5", "", true}));
  EXPECT_EQ(wb.names[2], (DefinedName{"Whole", std::nullopt, "Chart1!$A$1", "", false}));
  EXPECT_EQ(count(r, "Some defined names use references to other workbooks (external links) and were skipped."), 0);
  EXPECT_EQ(count(r, "Macro names were skipped."), 1);
  EXPECT_EQ(r->second.warnings().size(), 3u);  // the note, the chart sheet and the macro name
}

}  // namespace
}  // namespace quorvane
