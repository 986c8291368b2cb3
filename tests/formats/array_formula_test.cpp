// Which cell formulas must be saved as array formulas.
#include "formats/xlsx/cells/array_formula.h"

#include <gtest/gtest.h>

#include <map>

#include "formula/parser.h"

namespace quorvane {
namespace {

// Each test gives formula text to needs_array and compares its yes or no answer with a fixed
// expectation. The scan asks its host about sheets, names and tables; FakeBook answers from a map
// and a few constant rules, so a case controls what every lookup finds. The needs helper supplies
// the formula's position, which matters to sheet-scoped names and to references that leave out the
// table name. The last test sends a real Workbook through the same function. Lowering here covers
// ASCII letters alone.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Two sheets; workbook and sheet-level names; "Table1" with one column "Amount" on sheet 0 at
// A1:F10 (for the cells it holds), "Table2" with three columns.
class FakeBook : public ArrayScanHost {
 public:
  // Keys must be stored in lower case, because name() lowers only the text it is asked for:
  // "local@1" is found, "Local@1" would never be.
  std::map<std::string, NameDef> names;  // key: lower name + "@" + scope or "*"

  std::optional<std::size_t> sheet_index(std::string_view name) const override {
    if (lower(name) == "sheet1") return 0;
    if (lower(name) == "bob's") return 1;
    return std::nullopt;
  }
  std::optional<NameDef> name(std::string_view n, std::size_t sheet) const override {
    // The sheet's own entry is tried before the "*" entry, so a sheet-level name hides a
    // workbook-level one of the same spelling.
    if (auto it = names.find(lower(n) + "@" + std::to_string(sheet)); it != names.end()) return it->second;
    if (auto it = names.find(lower(n) + "@*"); it != names.end()) return it->second;
    return std::nullopt;
  }
  std::optional<std::size_t> table_columns(std::string_view n) const override {
    if (lower(n) == "table1") return 1;
    if (lower(n) == "table2") return 3;
    return std::nullopt;
  }
  std::optional<std::size_t> table_columns_at(std::size_t sheet, std::uint32_t row, std::uint32_t col) const override {
    // Indices are zero-based, so column 5 is F and row 9 is the tenth row.
    if (sheet == 0 && col <= 5 && row < 10) return 1;
    return std::nullopt;
  }
};

// The default row 20 lies below the table while column 5 lies within its width, so the row alone
// decides whether a reference without a table name finds a table.
bool needs(const FakeBook& book, std::string_view text, std::size_t sheet = 0, std::uint32_t row = 20) {
  return needs_array(book, sheet, row, 5, Formula(text));
}

TEST(NeedsArray, Table) {
  FakeBook book;
  book.names["myfn@*"] = {"LAMBDA(x,x*2)", std::nullopt};
  book.names["rng@*"] = {"=Sheet1!A1:A5", std::nullopt};
  book.names["one@*"] = {"Sheet1!A1", std::nullopt};
  book.names["local@1"] = {"B1:B3", 1};
  // This name refers to itself. Resolving it has to end, and the expected answer is that an array
  // is needed.
  book.names["loop@*"] = {"loop+1", std::nullopt};
  // A name whose formula does not parse counts as needing an array, whereas the same unparsable
  // text as the cell's own formula does not.
  book.names["broken@*"] = {"SUM(", std::nullopt};
  // The cases turn on whether a result can exceed one cell. INDEX(A1:C10,2) leaves the column open
  // and gives three cells, while INDEX(A1:A10,2) can give only one. INDIRECT with the literal "A1"
  // is known to be one cell; with B1 the target is unknown until calculation, so the answer is
  // true.
  struct Case {
    const char* text;
    bool want;
  } cases[] = {
      {"SUM(A1:A10)", false},
      {"SUM(A1:A10*B1:B10)", true},
      {"SUMPRODUCT(A1:A10*B1:B10)", false},
      {"A1:A10", true},
      {"A1:A10*2", true},
      {"-A1:A3", true},
      {"{1,2,3}", true},
      {"TRANSPOSE(A1:B2)", true},
      {"SEQUENCE(3)", true},
      {"A1*2", false},
      {"{1}", false},
      {"A1:A1", false},
      {"SUM({1,2,3})", false},
      {"Sheet1:Sheet2!A1", true},
      {"INDEX(A1:C10,2,3)", false},
      {"INDEX(A1:C10,2)", true},
      {"INDEX(A1:A10,2)", false},
      {"INDEX(A1:C10,0,1)", true},
      {"XLOOKUP(E1,A1:A10,B1:C10)", true},
      {"XLOOKUP(E1,A1:A10,B1:B10)", false},
      {"XLOOKUP(E1,A1:J1,A2:J3)", true},
      {"OFFSET(A1,1,1)", false},
      {"OFFSET(A1,1,1,3)", true},
      {"OFFSET(A1:B2,1,1,1,1)", false},
      {"@A1:A10", true},
      {"LET(x,A1:A3,1)", false},
      {"LET(x,A1:A3,x*2)", true},
      {"LET(x,A1:A3,SUM(x))", false},
      {"Table1[#This Row]", false},
      {"Table1[Amount]", true},
      {"Table2[[#This Row],[B]]", false},
      {"Table2[#This Row]", true},
      {"MyFn(1)", true},
      {"rng", true},
      {"SUM(rng)", false},
      {"one", false},
      {"Table1", true},
      {"loop", true},
      {"broken", true},
      {"IF(A1,B1:B3,0)", true},
      {"IF(A1>0,1,2)", false},
      {"ROW()", false},
      {"ROW(A1:A3)", true},
      {"INDIRECT(\"A1\")", false},
      {"INDIRECT(\"A1:B2\")", true},
      {"INDIRECT(\"A1\",FALSE)", true},
      {"INDIRECT(B1)", true},
      {"VLOOKUP(A1,B1:C10,2,FALSE)", false},
      {"VLOOKUP(A1:A3,B1:C10,2,FALSE)", true},
      {"SUMIFS(A1:A9,B1:B9,\">1\")", false},
      {"COUNTIFS(A1:A9,B1:B9)", true},
      {"LAMBDA(x,x)(A1:A3)", true},
      {"(A1:A2)", true},
      {"A1:A3 A2:B2", true},
      {"SUM(", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(needs(book, c.text), c.want);
  }
  // A name scoped to the sheet of the formula, and a structured reference without a table
  // name inside the one-column table.
  EXPECT_TRUE(needs(book, "local", 1));
  EXPECT_FALSE(needs(book, "local", 0));
  // The doubled quote stands for one, so the qualifier is looked up as Bob's, sheet 1, and the
  // name resolves there although the formula sits on sheet 0.
  EXPECT_TRUE(needs(book, "'Bob''s'!local", 0));
  EXPECT_FALSE(needs(book, "[#This Row]", 0, 3));
  // Row 30 is outside the table, so its width is unknown and the answer falls to true.
  EXPECT_TRUE(needs(book, "[#This Row]", 0, 30));
}

TEST(NeedsArray, Budgets) {
  FakeBook book;
  // The root is at depth 0: 63 parentheses keep every node above depth 64; 64 reach it.
  auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
  EXPECT_FALSE(needs(book, nested(63)));
  EXPECT_TRUE(needs(book, nested(64)));
  // More than 4,096 nodes to scan, spread wide so that depth stays small.
  std::string wide = "SUM(";
  // Counting each call and each number as a node, this makes 250 * 17 + 1 = 4,251, over the limit;
  // the 200 calls below make 3,401, under it.
  for (int i = 0; i < 250; ++i) {
    if (i) wide += ",";
    wide += "SUM(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)";
  }
  wide += ")";
  EXPECT_TRUE(needs(book, wide));
  std::string small = "SUM(";
  for (int i = 0; i < 200; ++i) {
    if (i) small += ",";
    small += "SUM(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)";
  }
  small += ")";
  EXPECT_FALSE(needs(book, small));
  // A name used many times is charged each time.
  book.names["big@*"] = {small, std::nullopt};
  EXPECT_FALSE(needs(book, "big"));
  // Two uses of 3,401 nodes come to more than 4,096, although one use passes.
  EXPECT_TRUE(needs(book, "big+big"));
}

TEST(NeedsArray, OverAWorkbook) {
  Workbook book;
  DefinedName fn;
  fn.name = "MyFn";
  fn.formula = "LAMBDA(x,x*2)";
  DefinedName cells;
  cells.name = "Cells";
  cells.scope = 0;
  cells.formula = "Sheet1!A1:A3";
  book.names = {fn, cells};
  Table t;
  t.name = "Sales";
  t.range = RangeRef{CellRef{0, 0}, CellRef{9, 0}};
  t.columns.emplace_back();
  t.columns.back().name = "Amount";
  book.sheet_mut(0)->tables.push_back(t);
  struct Case {
    const char* text;
    std::uint32_t row;
    bool want;
  } cases[] = {
      {"MyFn(1)", 20, true},  {"myfn", 20, false},          {"Cells", 20, true},          {"SUM(Cells)", 20, false},
      {"Sales", 20, true},    {"Sales[#This Row]", 20, false}, {"[#This Row]", 3, false}, {"Sales[Amount]*2", 20, true},
  };
  // The formula sits in column 0, so row 3 is inside the table and row 20 below it. Calling the
  // LAMBDA name needs an array; naming it without a call does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(needs_array(book, 0, c.row, 0, Formula(c.text)), c.want);
  }
}

}  // namespace
}  // namespace quorvane
