// Worksheet cells through a package: damaged sheet parts, and texts whose line ends must survive a save.
#include <gtest/gtest.h>

#include <map>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace {

using test::Parts;

Parts one_sheet_part(const std::string& sheet_xml) {
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", sheet_xml);
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
  return p;
}

TEST(SheetCells, SheetCutShortKeepsItsWholeRowsAndWarns) {
  const std::string head = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
  // Each fault is reported at the end of the part, where the reader stopped.
  struct Case {
    const char* what;
    std::string tail;
    std::string fault;
  } cases[] = {
      {"inside a value", "<row r=\"3\"><c r=\"A3\"><v>12", "unexpected end of input inside \"v\""},
      {"after a row", "", "unexpected end of input inside \"sheetData\""},
      {"inside a tag", "<row r=\"3\"><c r=\"A", "unclosed start tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = read_xlsx(test::zip_parts(one_sheet_part(head + rows + c.tail)));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"sheet \"S\" is damaged (the file contains invalid XML: " +
                                                              c.fault + " at byte " +
                                                              std::to_string(head.size() + rows.size() + c.tail.size()) +
                                                              "); kept 2 rows"}));
    const Sheet& s = r->first.sheet(0);
    EXPECT_EQ(s.value(0, 0), Value::number(1));
    EXPECT_EQ(s.value(1, 0), Value::number(2));
    EXPECT_EQ(s.cell(2, 0), nullptr);
  }
}

// Where a cell's "r" puts it: the usual form and every other one a file may hold, each cell alone
// in its row so that nothing else decides its place; addresses that name no cell on the grid drop
// the cell and the report counts it.
TEST(SheetCells, CellAddressesInEveryForm) {
  struct Case {
    const char* r;
    std::optional<CellRef> at;  // none: dropped
  } cases[] = {
      {"A1", CellRef{0, 0}},
      {"B7", CellRef{6, 1}},
      {"Z100", CellRef{99, 25}},
      {"AA1", CellRef{0, 26}},
      {"XFD1048576", CellRef{1048575, 16383}},
      {"xfd3", CellRef{2, 16383}},
      {"aB5", CellRef{4, 27}},
      {"A01", CellRef{0, 0}},
      {"C0000009", CellRef{8, 2}},
      {"A00000009", std::nullopt},
      {"D0000001", CellRef{0, 3}},
      {" C4 ", CellRef{3, 2}},
      {"$E$5", CellRef{4, 4}},
      {"E$6", CellRef{5, 4}},
      {"XFE1", std::nullopt},
      {"AAAA1", std::nullopt},
      {"A1048577", std::nullopt},
      {"A0", std::nullopt},
      {"A12345678", std::nullopt},
      {"A", std::nullopt},
      {"7", std::nullopt},
      {"A1B", std::nullopt},
      {"A1:B2", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    const std::string sheet = std::string("<worksheet xmlns=\"") + test::ns_main +
                              "\"><sheetData><row><c r=\"" + c.r +
                              "\"><v>42</v></c></row></sheetData></worksheet>";
    auto r = read_xlsx(test::zip_parts(one_sheet_part(sheet)));
    ASSERT_TRUE(r) << r.error().text();
    const Sheet& s = r->first.sheet(0);
    if (c.at) {
      EXPECT_EQ(s.value(c.at->row, c.at->col), Value::number(42));
      EXPECT_EQ(s.cells.len(), 1u);
    } else {
      EXPECT_EQ(s.cells.len(), 0u);
    }
  }
}

TEST(SheetCells, CarriageReturnsSurviveASave) {
  const std::string text = "a\r\nb\rc\n";
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->cells.set(0, 0, Cell(Value::text(text)));
  Cell f = Cell::with_formula(Formula("\"x\"&CHAR(13)"));
  f.value = Value::text("x\r");
  s->cells.set(0, 1, f);
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto r = read_xlsx(*bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.sheet(0).value(0, 0), Value::text(text));
  EXPECT_EQ(r->first.sheet(0).value(0, 1), Value::text("x\r"));
}

// Ordinary formulas (plain and shared) come in marked as computed with implicit intersection;
// array formulas and those the file marks dynamic do not. The mark survives a save unchanged,
// while the same text typed in is saved as a dynamic array.
TEST(SheetCells, OrdinaryFormulasKeepTheirModeThroughASave) {
  const std::string head = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><f>ROW(B3:B8)</f><v>3</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">B1:B5</f><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" cm=\"1\"><f t=\"array\" ref=\"A4:A9\">ROW(B3:B8)</f><v>3</v></c></row>"
      "<row r=\"10\"><c r=\"A10\"><f t=\"array\" ref=\"A10\">SUM(B1:B2*2)</f><v>0</v></c></row>";
  auto r = read_xlsx(test::zip_parts(one_sheet_part(head + rows + "</sheetData></worksheet>")));
  ASSERT_TRUE(r) << r.error().text();
  Workbook& wb = r->first;
  auto legacy = [&](std::uint32_t row) { return wb.sheet(0).cell(row, 0)->formula->legacy; };
  EXPECT_TRUE(legacy(0));
  EXPECT_TRUE(legacy(1));
  EXPECT_TRUE(legacy(2));
  EXPECT_EQ(wb.sheet(0).cell(2, 0)->formula->text(), "B2:B6");
  EXPECT_FALSE(legacy(3));
  EXPECT_FALSE(wb.sheet(0).cell(3, 0)->formula->array);
  EXPECT_FALSE(legacy(9));
  EXPECT_TRUE(wb.sheet(0).cell(9, 0)->formula->array);

  // A one-cell formula whose result is an array stays ordinary, with its top-left value.
  Formula inverse("MINVERSE(C1:D2)");
  inverse.legacy = true;
  Cell kept = Cell::with_formula(std::move(inverse));
  kept.value = Value::number(-2);
  wb.sheet_mut(0)->set_cell(12, 0, kept);
  Cell typed = Cell::with_formula(Formula("ROW(B3:B8)"));
  typed.value = Value::number(3);
  wb.sheet_mut(0)->set_cell(11, 0, typed);
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto pkg = Package::open(*bytes);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(part && *part);
  const std::string& xml = **part;
  EXPECT_NE(xml.find("<c r=\"A1\"><f>ROW(B3:B8)</f><v>3</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"A3\"><f>B2:B6</f><v>0</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"A12\" cm=\"1\"><f t=\"array\" ref=\"A12\">ROW(B3:B8)</f>"), std::string::npos) << xml;

  EXPECT_NE(xml.find("<c r=\"A13\"><f>MINVERSE(C1:D2)</f><v>-2</v></c>"), std::string::npos) << xml;

  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->first.sheet(0).cell(0, 0)->formula->legacy);
  EXPECT_FALSE(back->first.sheet(0).cell(11, 0)->formula->legacy);
}

// Formula texts a save must write as the application's files hold them: the bare WORKDAY.INTL,
// a prefixed spill of a computed reference marked "ca", and the volatile formulas marked too,
// alone and as copies down a column.
TEST(SheetCells, FormulaSpellingsAndCalcMarksSurviveASave) {
  const std::string head = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><f>WORKDAY.INTL(B1,5,11)</f><v>45306</v></c>"
      "<c r=\"B1\"><f>NETWORKDAYS.INTL(B1,B2,1)</f><v>1</v></c>"
      "<c r=\"C1\"><f ca=\"1\">SUM(_xlfn.ANCHORARRAY(OFFSET(A1,1,1)))</f><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\" ca=\"1\">INDIRECT(\"B\"&amp;ROW())</f><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\" ca=\"1\"/><v>0</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\" ca=\"1\"/><v>0</v></c><c r=\"B4\"><f>SUM(A1:A3)</f><v>0</v></c></row>";
  auto r = read_xlsx(test::zip_parts(one_sheet_part(head + rows + "</sheetData></worksheet>")));
  ASSERT_TRUE(r) << r.error().text();
  auto bytes = write_xlsx(r->first, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto pkg = Package::open(*bytes);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(part && *part);
  const std::string& xml = **part;
  for (const char* want : {"<f>WORKDAY.INTL(B1,5,11)</f>", "<f>NETWORKDAYS.INTL(B1,B2,1)</f>",
                           "<f ca=\"1\">SUM(_xlfn.ANCHORARRAY(OFFSET(A1,1,1)))</f>",
                           "<c r=\"A3\"><f ca=\"1\">INDIRECT(\"B\"&amp;ROW())</f>",
                           "<c r=\"A4\"><f ca=\"1\">INDIRECT(\"B\"&amp;ROW())</f>", "<f>SUM(A1:A3)</f>"}) {
    SCOPED_TRACE(want);
    EXPECT_NE(xml.find(want), std::string::npos) << xml;
  }
  EXPECT_EQ(xml.find("_xlfn.WORKDAY"), std::string::npos);
}

// Formulas written in full down their columns are read once per shape and copied; every cell must
// hold exactly what parsing its own text gives, whatever the mix of shapes, marks and kinds.
TEST(SheetCells, FormulasDownAColumnEqualTheirOwnParse) {
  const std::vector<std::string> shapes = {
      "B{r}*2",      "SUM($C$1:C{r})", "AB1!A{r}+A{r}", "SUM(A:A)+B{r}", "_xlfn.XLOOKUP(B{r},C:C,D:D)",
      "LET(_xlpm.x,B{r},_xlpm.x*2)",  "b{r}+1",        "B{r}+{q}",      "IF(B{r}>0,B{q},\"A{r}\")",
      "SUM(A{r}.:.C{r})",             "A{r}#+$B1",     "B{r}+B{r}",     "B{r}+B{q}",
  };
  auto fill = [](std::string text, std::uint32_t r) {
    for (std::size_t at; (at = text.find("{r}")) != std::string::npos;) text.replace(at, 3, std::to_string(r));
    // Every third row changes shape: a different constant, so that the cache must tell them apart.
    const std::string q = std::to_string(r % 3 == 0 ? 7 : 5);
    for (std::size_t at; (at = text.find("{q}")) != std::string::npos;) text.replace(at, 3, q);
    return text;
  };
  std::string xml = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  std::map<std::pair<std::uint32_t, std::uint32_t>, Formula> expected;
  for (std::uint32_t r = 1; r <= 9; ++r) {
    xml += "<row r=\"" + std::to_string(r) + "\">";
    for (std::uint32_t k = 0; k < shapes.size(); ++k) {
      const std::string text = fill(shapes[k], r);
      const std::string ref = col_to_letters(5 + k) + std::to_string(r);
      const bool dynamic = r == 5;  // one row carries the dynamic-array mark
      const bool array = r == 7;    // and one is written as single-cell array formulas
      xml += "<c r=\"" + ref + "\"" + (dynamic ? " cm=\"1\"" : "") + "><f" +
             (array ? " t=\"array\" ref=\"" + ref + "\"" : "") + ">" + xml::esc(text) + "</f><v>0</v></c>";
      Formula f(fmla::from_file(text));
      f.legacy = !dynamic && !array;
      if (array) f.array = RangeRef::cell(CellRef{r - 1, 5 + k});
      expected.emplace(std::pair{r - 1, 5 + k}, std::move(f));
    }
    xml += "</row>";
  }
  xml += "</sheetData></worksheet>";
  auto book = read_xlsx(test::zip_parts(one_sheet_part(xml)));
  ASSERT_TRUE(book) << book.error().text();
  const Sheet& s = book->first.sheet(0);
  for (const auto& [at, f] : expected) {
    SCOPED_TRACE((CellRef{at.first, at.second}.a1()));
    const Cell* c = s.cell(at.first, at.second);
    ASSERT_TRUE(c && c->formula);
    EXPECT_EQ(c->formula->text(), f.text());
    EXPECT_TRUE(*c->formula == f);
  }
  // Saved, every cell's formula is the file form of its own parse: prefixed functions and
  // parameters in every copy of a shape, not only in the first.
  auto saved = write_xlsx(book->first, XlsxKind{});
  ASSERT_TRUE(saved) << saved.error().text();
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(part && *part);
  const std::string& sheet_xml = **part;
  for (const auto& [at, f] : expected) {
    const std::string ref = "r=\"" + CellRef{at.first, at.second}.a1() + "\"";
    SCOPED_TRACE(ref);
    const auto cell = sheet_xml.find(ref);
    ASSERT_NE(cell, std::string::npos);
    const auto open = sheet_xml.find('>', sheet_xml.find("<f", cell)) + 1;
    EXPECT_EQ(sheet_xml.substr(open, sheet_xml.find("</f>", open) - open), xml::esc(fmla::to_file(f)));
  }
  // The copies share the tree of the first formula of their shape, each with its offset from it.
  const FormulaView top = *s.cell(0, 5)->formula;
  for (std::uint32_t r = 1; r <= 3; ++r) {
    const FormulaView f = *s.cell(r, 5)->formula;
    EXPECT_EQ(f.shape_tree, top.shape_tree);
    EXPECT_EQ(f.row_offset, std::int32_t(r));
    EXPECT_EQ(f.col_offset, 0);
  }
}

// A column longer than a copy word reaches (2,048 rows either side of its record), written in full
// in every cell or as one shared formula: every copy past the first formula is a copy word and
// reads, and saves, as its own parse.
TEST(SheetCells, LongColumnsOfCopiesReadAsTheirOwnParse) {
  constexpr std::uint32_t rows = 5000;
  std::string xml = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  for (std::uint32_t r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><f>A" + n + "*2+$C$1</f></c><c r=\"C" + n + "\">";
    xml += r == 1 ? "<f t=\"shared\" ref=\"C1:C5000\" si=\"0\">B1-A1</f>" : "<f t=\"shared\" si=\"0\"/>";
    xml += "</c></row>";
  }
  xml += "</sheetData></worksheet>";
  auto book = read_xlsx(test::zip_parts(one_sheet_part(xml)));
  ASSERT_TRUE(book) << book.error().text();
  const Sheet& s = book->first.sheet(0);
  auto saved = write_xlsx(book->first, XlsxKind{});
  ASSERT_TRUE(saved) << saved.error().text();
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(part && *part);
  const std::string& sheet_xml = **part;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    const std::string b = "A" + n + "*2+$C$1", c = "B" + n + "-A" + n;
    if (r % 97 != 0 && r != rows - 1 && r != 2047 && r != 2048) continue;
    SCOPED_TRACE(n);
    const Cell* cb = s.cell(r, 1);
    const Cell* cc = s.cell(r, 2);
    ASSERT_TRUE(cb && cb->formula && cc && cc->formula);
    EXPECT_EQ(detail::is_copy_word(cb->formula), r > 0);
    EXPECT_EQ(detail::is_copy_word(cc->formula), r > 0);
    Formula own_b(b), own_c(c);
    own_b.legacy = own_c.legacy = true;
    EXPECT_EQ(cb->formula->text(), b);
    EXPECT_TRUE(*cb->formula == own_b);
    EXPECT_EQ(cc->formula->text(), c);
    EXPECT_TRUE(*cc->formula == own_c);
    EXPECT_NE(sheet_xml.find("<c r=\"B" + n + "\"><f>" + b + "</f>"), std::string::npos);
  }
}

// Copies of a shared formula are its master's tree moved, including moves that leave the grid.
TEST(SheetCells, SharedFormulaCopiesEqualTheMovedMaster) {
  const std::string xml =
      std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" +
      "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B1:B4\" si=\"0\">A1+$A$1+SUM(A$1:A1)</f><v>0</v></c>"
      "<c r=\"C2\"><f t=\"shared\" ref=\"C2:D4\" si=\"1\">$A$1*2</f><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"D3\" cm=\"1\"><f t=\"shared\" si=\"1\"/><v>0</v></c></row>"
      "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "</sheetData></worksheet>";
  auto book = read_xlsx(test::zip_parts(one_sheet_part(xml)));
  ASSERT_TRUE(book) << book.error().text();
  const Sheet& s = book->first.sheet(0);
  auto master = parse("A1+$A$1+SUM(A$1:A1)");
  ASSERT_TRUE(master);
  struct Case {
    const char* cell;
    std::int64_t dr, dc;
  } cases[] = {{"B3", 1, 0}, {"B4", 2, 0}, {"A4", 2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const CellRef at = *CellRef::parse(c.cell);
    Formula f = Formula::from_expr(shift_relative(Expr(*master), c.dr, c.dc));
    f.legacy = true;
    const Cell* cell = s.cell(at.row, at.col);
    ASSERT_TRUE(cell && cell->formula);
    EXPECT_EQ(cell->formula->text(), f.text());
    EXPECT_TRUE(*cell->formula == f);
  }
  EXPECT_EQ(s.cell(3, 1)->formula->shape_tree, s.cell(1, 1)->formula->shape_tree);
  EXPECT_EQ(s.cell(3, 0)->formula->text(), "#REF!+$A$1+SUM(#REF!)");
  // An absolute formula is the same formula in every copy, the mode apart.
  EXPECT_EQ(s.cell(1, 2)->formula->text(), "$A$1*2");
  EXPECT_EQ(s.cell(2, 3)->formula->text(), "$A$1*2");
  EXPECT_FALSE(s.cell(2, 3)->formula->legacy);
  EXPECT_TRUE(s.cell(1, 2)->formula->legacy);
}

// Copies of a shape are written whole, text and value, as each cell's own formula and value
// would be: texts holding escaped characters, columns past Z, rows near the grid's end, and
// values of every kind, plain or escaped.
TEST(SheetCells, CopiesAreWrittenAsTheirOwnTexts) {
  struct Column {
    const char* formula;  // "{r}" is the row
    const char* col;
  } columns[] = {{"IF(A{r}&gt;=2,\"a&amp;b&lt;\",Z{r})", "AA"}, {"SUM($A$1:AZ{r})&amp;\"\"\"\"", "ZZ"}};
  struct Row {
    std::uint32_t r;
    std::string attr, value, written;  // the value as read, and as it is to be written
  } rows[] = {
      {1, "", "<v>2615.16</v>", "<v>2615.16</v>"},
      {2, "", "<v>2615.1600000000003</v>", "<v>2615.1600000000003</v>"},
      {3, " t=\"str\"", "<v>name0791</v>", "<v>name0791</v>"},
      {4, " t=\"str\"", "<v>a&amp;b&lt;</v>", "<v>a&amp;b&lt;</v>"},
      {5, " t=\"str\"", "<v>x_x005F_x0041_y</v>", "<v>x_x005F_x0041_y</v>"},
      {6, " t=\"b\"", "<v>1</v>", "<v>1</v>"},
      {7, " t=\"e\"", "<v>#N/A</v>", "<v>#N/A</v>"},
      {8, "", "", ""},
      {9, "", "<v>-0.0001</v>", "<v>-0.0001</v>"},
      {1048575, "", "<v>1E-5</v>", "<v>1E-5</v>"},
      {1048576, "", "<v>12</v>", "<v>12</v>"},
  };
  auto fill = [](std::string text, std::uint32_t r) {
    for (std::size_t at; (at = text.find("{r}")) != std::string::npos;) text.replace(at, 3, std::to_string(r));
    return text;
  };
  std::string xml = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  for (const Row& row : rows) {
    xml += "<row r=\"" + std::to_string(row.r) + "\">";
    for (const Column& c : columns) {
      xml += "<c r=\"" + std::string(c.col) + std::to_string(row.r) + "\"" + row.attr + "><f>" + fill(c.formula, row.r) +
             "</f>" + row.value + "</c>";
    }
    xml += "</row>";
  }
  xml += "</sheetData></worksheet>";
  auto book = read_xlsx(test::zip_parts(one_sheet_part(xml)));
  ASSERT_TRUE(book) << book.error().text();
  EXPECT_TRUE(detail::is_copy_word(book->first.sheet(0).cell(2, 26)->formula));
  auto saved = write_xlsx(book->first, XlsxKind{});
  ASSERT_TRUE(saved) << saved.error().text();
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(part && *part);
  const std::string& sheet_xml = **part;
  for (const Row& row : rows)
    for (const Column& c : columns) {
      const std::string want = "<c r=\"" + std::string(c.col) + std::to_string(row.r) + "\"" + row.attr + "><f>" +
                               fill(c.formula, row.r) + "</f>" + row.written + "</c>";
      EXPECT_NE(sheet_xml.find(want), std::string::npos) << want;
    }
}

}  // namespace
}  // namespace quorvane
