// Workbook record: defaults, copy on write, lookups, object ids, sheet names, LAMBDA name case.
#include "model/workbook.h"

#include <gtest/gtest.h>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// Starts without the usual first sheet, so indexes match the given names. The sheets are created
// as const objects, and the copy-on-write test relies on this: the first write to such a sheet has
// to copy it even when no one else holds it.
Workbook with_sheets(std::initializer_list<const char*> names) {
  Workbook wb = Workbook::without_sheets();
  for (const char* n : names) wb.sheets.push_back(std::make_shared<const Sheet>(n));
  return wb;
}

TEST(Workbook, NewWorkbook) {
  const Workbook wb;
  ASSERT_EQ(wb.sheets.size(), 1u);
  EXPECT_EQ(wb.sheet(0).name, "Sheet1");
  EXPECT_EQ(wb.sheet(0).visibility, Visibility::Visible);
  EXPECT_EQ(wb.active_sheet, 0u);
  EXPECT_EQ(wb.date_system, DateSystem::D1900);
  EXPECT_EQ(wb.calc.mode, CalcMode::Automatic);
  EXPECT_FALSE(wb.calc.iterative);
  EXPECT_EQ(wb.calc.max_iterations, 100u);
  EXPECT_EQ(wb.calc.max_change, 0.001);
  EXPECT_EQ(wb.styles.size(), 1u);
  EXPECT_TRUE(wb.props == DocProps{});
  EXPECT_FALSE(wb.structure_password || wb.vba_project || wb.csv_delimiter || wb.kept);
  EXPECT_EQ(calc_mode_text(CalcMode::AutomaticExceptTables), "AutomaticExceptTables");
}

TEST(Workbook, CopyOnWrite) {
  Workbook original = with_sheets({"A", "B", "C"});
  Workbook copy = original;
  // These are shared pointers, so equality means the same sheet object: copying a workbook copies
  // no sheets.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(copy.sheets[i], original.sheets[i]);
  Sheet* b = copy.sheet_mut(1);
  ASSERT_NE(b, nullptr);
  b->set_value(0, 0, Value::number(42));
  b->name = "Changed";
  EXPECT_EQ(original.sheet(1).name, "B");
  EXPECT_EQ(original.sheet(1).cell(0, 0), nullptr);
  EXPECT_EQ(copy.sheet(1).value(0, 0), Value::number(42));
  // Only the written sheet gets an object of its own; its neighbours are still shared with the
  // original.
  EXPECT_NE(copy.sheets[1], original.sheets[1]);
  EXPECT_EQ(copy.sheets[0], original.sheets[0]);
  EXPECT_EQ(copy.sheets[2], original.sheets[2]);
  // A sheet no one else holds is written in place once the workbook made it writable; one that
  // was made as a const object is copied on its first write instead.
  const Sheet* before = copy.sheets[1].get();
  EXPECT_EQ(copy.sheet_mut(1), before);
  EXPECT_EQ(copy.sheet_mut(3), nullptr);
  Workbook alone = with_sheets({"Const"});
  const Sheet* made_const = alone.sheets[0].get();
  Sheet* written = alone.sheet_mut(0);
  EXPECT_NE(written, made_const);
  EXPECT_EQ(alone.sheet_mut(0), written);
  // A new workbook's own first sheet is not made const, so even its first write happens in place.
  Workbook fresh;
  const Sheet* shared_in = fresh.sheets[0].get();
  EXPECT_EQ(fresh.sheet_mut(0), shared_in);
}

TEST(Workbook, SheetIndexIgnoresAsciiCase) {
  const Workbook wb = with_sheets({"Data", "Summary"});
  EXPECT_EQ(wb.sheet_index("SUMMARY"), 1u);
  // The whole name must match; the beginning of "Summary" is not enough.
  EXPECT_EQ(wb.sheet_index("Sum"), std::nullopt);
}

TEST(Workbook, NameLookupPrefersTheSheetScope) {
  Workbook wb = with_sheets({"A", "B"});
  // The sheet-scoped name belongs to sheet 1. Looked up from there it wins over the workbook-wide
  // one, while sheet 0 gets 0.1.
  wb.names.push_back({"Rate", 1, "0.2", "", false});
  wb.names.push_back({"RATE", std::nullopt, "0.1", "", false});
  EXPECT_EQ(wb.name("rate", 1)->formula, "0.2");
  EXPECT_EQ(wb.name("rate", 0)->formula, "0.1");
  wb.names.pop_back();
  EXPECT_EQ(wb.name("rate", 0), nullptr);  // a name of another sheet is never found
}

TEST(Workbook, TableLookup) {
  Workbook wb = with_sheets({"A", "B"});
  Table t;
  t.name = "Sales";
  // The unnamed table in front puts the wanted one at position 1 of sheet 1, so both parts of the
  // result are 1.
  wb.sheet_mut(1)->tables = {Table{}, t};
  EXPECT_EQ(wb.table("SALES"), (TableAt{1, 1}));
  EXPECT_EQ(wb.table("Costs"), std::nullopt);
}

TEST(Workbook, NextObjectId) {
  Workbook wb = with_sheets({"A", "B", "C"});
  EXPECT_EQ(wb.next_object_id(), 1u);
  PivotTable p;
  p.id = 40;
  wb.sheet_mut(0)->pivots.push_back(p);
  Sparkline sp;
  wb.sheet_mut(0)->sparklines.push_back(sp);
  EXPECT_EQ(wb.next_object_id(), 1u);  // pivot tables and sparklines are not counted
  Chart c;
  c.id = 7;
  wb.sheet_mut(2)->charts.push_back(c);
  Table t;
  t.id = 3;
  wb.sheet_mut(0)->tables.push_back(t);
  // The result is one more than the highest id on all sheets, here 7 + 1, and not the lowest free
  // id, which would be 1.
  EXPECT_EQ(wb.next_object_id(), 8u);
  Slicer sl;
  sl.id = 9;
  wb.sheet_mut(1)->slicers.push_back(sl);
  EXPECT_EQ(wb.next_object_id(), 10u);
  Image im;
  im.id = 0xFFFF'FFFEu;
  wb.sheet_mut(1)->images.push_back(im);
  // The highest id in use is one below the 32-bit maximum, so exactly one is left to hand out.
  EXPECT_EQ(wb.next_object_id(), 0xFFFF'FFFFu);
  Shape sh;
  sh.id = 0xFFFF'FFFFu;
  wb.sheet_mut(1)->shapes.push_back(sh);
  EXPECT_EQ(wb.next_object_id(), std::nullopt);  // no id left: never wraps to one in use
}

TEST(Workbook, NextSheetName) {
  // The lowest free number is chosen, not the sheet count plus one, which would give Sheet3 and
  // clash with sheet3, as case is ignored.
  EXPECT_EQ(with_sheets({"Sheet1", "sheet3"}).next_sheet_name(), "Sheet2");
  EXPECT_EQ(with_sheets({"SHEET1", "Sheet2"}).next_sheet_name(), "Sheet3");
  EXPECT_EQ(with_sheets({}).next_sheet_name(), "Sheet1");
}

TEST(Workbook, CheckSheetName) {
  const Workbook wb = with_sheets({"Data", "Summary"});
  // This name breaks two rules, being 32 characters long and holding a slash; the length is
  // reported first.
  const std::string long_slash = std::string(31, 'a') + "/";
  // Each letter takes more than one byte in UTF-8, so the 31 letters are well over 31 bytes. The
  // limit must count characters for this name to pass.
  std::string non_ascii;
  for (int i = 0; i < 31; ++i) non_ascii += "é";
  struct Case {
    std::string name;
    // Index of the sheet being renamed, which is left out of the search for a taken name: sheet 0
    // may go from Data to DATA, but sheet 1 may not take data. With nullopt the name is for a new
    // sheet.
    std::optional<std::size_t> renaming;
    // The message expected, or nullopt if the name is accepted.
    std::optional<std::string> want;
  };
  // Where a name breaks several rules, the order of the checks decides the message: "'a:b" is
  // refused for the colon before the apostrophe. A name made only of spaces is not blank, and
  // History stays reserved even when a sheet is being renamed.
  const Case cases[] = {
      {"", std::nullopt, "A sheet name can't be blank."},
      {"   ", std::nullopt, std::nullopt},
      {long_slash, std::nullopt, "A sheet name can't be longer than 31 characters."},
      {non_ascii, std::nullopt, std::nullopt},
      {non_ascii + "x", std::nullopt, "A sheet name can't be longer than 31 characters."},
      {"'a:b", std::nullopt, "A sheet name can't contain any of these characters: : \\ / ? * [ ]"},
      {"a[1]", std::nullopt, "A sheet name can't contain any of these characters: : \\ / ? * [ ]"},
      {"'quoted", std::nullopt, "A sheet name can't begin or end with an apostrophe."},
      {"it's", std::nullopt, std::nullopt},
      {"history", std::nullopt, "\"History\" is a reserved name."},
      {"HISTORY", 0, "\"History\" is a reserved name."},
      {"Histories", std::nullopt, std::nullopt},
      {"data", std::nullopt, "That name is already taken. Try a different one."},
      {"data", 1, "That name is already taken. Try a different one."},
      {"DATA", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wb.check_sheet_name(c.name, c.renaming), c.want);
  }
  // The size in bytes shows that the quotes around History are plain one-byte ones; curly quotes
  // would make the text longer.
  EXPECT_EQ(wb.check_sheet_name("history")->size(), 29u);
}

TEST(CalcSettings, SetMaxIterations) {
  CalcSettings c;
  // Values are clamped to the range 1 to 32,767, so 0 is stored as 1 and 40,000 as the upper
  // limit.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {1, 1}, {500, 500}, {32'767, 32'767}, {40'000, 32'767}};
  for (auto [given, stored] : cases) {
    SCOPED_TRACE(given);
    c.set_max_iterations(given);
    EXPECT_EQ(c.max_iterations, stored);
  }
}

std::string printed(const Expr& e) {
  std::string out;
  write_expr(out, e, PrintCtx{});
  return out;
}

class LambdaCase : public ::testing::Test {
 protected:
  Workbook wb;
  void add(const char* name, const char* formula, std::optional<std::size_t> scope = std::nullopt) {
    wb.names.push_back({name, scope, formula, "", false});
  }
  // Parses the text, respells its calls and prints the result. The text has to parse, as the
  // result is dereferenced unchecked, and the printer sets its own spacing, so only spelling is
  // worth comparing.
  std::string typed(const char* text) { return printed(wb.name_call_case(*parse(text))); }
};

// A name counts if its formula, after any leading equals signs and then any white space, starts
// with LAMBDA( in either case. A space before the bracket or before the equals sign rules it out,
// while the wide space U+3000 counts as white space. The names come in the order they were
// defined.
TEST_F(LambdaCase, LambdaNames) {
  add("MyTax", "=LAMBDA(x, x*0.2)");
  add("Spaced", "LAMBDA (x, x)");
  add("Padded", "==  lambda(x, x)");
  add("Late", " =LAMBDA(x, x)");
  add("Plain", "Sheet1!$A$1");
  add("Tabbed", "=\u3000LAMBDA(y, y)");
  EXPECT_EQ(wb.lambda_names(), (std::vector<std::string>{"MyTax", "Padded", "Tabbed"}));
}

TEST_F(LambdaCase, CallsTakeTheNamesCase) {
  EXPECT_EQ(typed("mytax(A1)"), "MYTAX(A1)");  // no LAMBDA names: unchanged
  add("MyTax", "=LAMBDA(x, x*0.2)");
  add("Spaced", "LAMBDA (x, x)");
  add("mytax", "LAMBDA(x, x)", 0);  // a later match loses
  add("Sum", "LAMBDA(a, b, a+b)");  // respells the worksheet function too
  EXPECT_EQ(typed("mytax(A1)"), "MyTax(A1)");
  EXPECT_EQ(typed("spaced(1)"), "SPACED(1)");
  // Calls nested in the arguments of other calls are respelled too, while ROUND, which no name
  // matches, stays as it is.
  EXPECT_EQ(typed("SUM(1,2)+ROUND(mytax(2),0)"), "Sum(1,2)+ROUND(MyTax(2),0)");
  EXPECT_EQ(typed("mytax+1"), printed(*parse("mytax+1")));  // a plain name is no call
}

TEST_F(LambdaCase, WholeWorkbook) {
  add("MyTax", "=LAMBDA(x, x*0.2)");
  add("Caller", "MYTAX(  5 )");
  add("Other", "SUM( 1, 2 )");
  add("Broken", "mytax((");
  wb.sheets.push_back(Workbook::share(Sheet("Untouched")));
  Sheet* s = wb.sheet_mut(0);
  s->cells.set(0, 0, Cell::with_formula(Formula("MYTAX(A2)")));
  Formula arrayed("mytax(B1:B3)");
  arrayed.array = RangeRef(0, 1, 2, 1);
  Cell array_cell = Cell::with_formula(arrayed);
  // The value and style are set so the checks below can show that respelling replaces only the
  // formula's text and keeps the rest of the cell.
  array_cell.value = Value::number(3);
  array_cell.style = 4;
  s->cells.set(0, 1, array_cell);
  wb.sheet_mut(1)->cells.set(0, 0, Cell::with_formula(Formula("SUM(A2)")));
  // This copy must be taken after all the setup. From here on both workbooks share their sheets,
  // so comparing pointers shows which ones the respelling had to copy.
  const Workbook before = wb;

  wb.apply_name_call_case();
  EXPECT_EQ(wb.sheet(0).cell(0, 0)->formula->text(), "MyTax(A2)");
  const Cell* c = wb.sheet(0).cell(0, 1);
  EXPECT_EQ(c->formula->text(), "MyTax(B1:B3)");
  EXPECT_EQ(c->formula->array, RangeRef(0, 1, 2, 1));
  EXPECT_EQ(c->value, Value::number(3));
  EXPECT_EQ(c->style, 4u);
  EXPECT_NE(wb.sheets[0], before.sheets[0]);
  EXPECT_EQ(before.sheet(0).cell(0, 0)->formula->text(), "MYTAX(A2)");
  EXPECT_EQ(wb.sheets[1], before.sheets[1]);  // nothing to respell: not copied
  // A formula that changes is printed anew from its parsed form, so its inner spaces go as well.
  EXPECT_EQ(wb.names[1].formula, "MyTax(5)");
  EXPECT_EQ(wb.names[2].formula, "SUM( 1, 2 )");  // untouched, spacing kept
  // This formula doesn't parse, so it is left exactly as typed instead of being lost or stopping
  // the rest.
  EXPECT_EQ(wb.names[3].formula, "mytax((");
  EXPECT_EQ(wb.names[0].formula, "=LAMBDA(x, x*0.2)");
}

}  // namespace
}  // namespace quorvane
