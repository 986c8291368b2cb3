// Table parts: reading, workbook-wide ids, valid names and column names, what is written.
#include "formats/xlsx/tables/table_part.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// The whole-part comparisons in PartText begin with this text, so its closing line break must
// match what the writer puts out.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The range is dereferenced unchecked, so it must be one that parses. Id, row flags, style and
// stripes stay at the defaults of Table, and tests that depend on another value set it themselves.
Table table(std::string name, std::string_view range, std::vector<std::string> cols = {}) {
  Table t;
  t.name = std::move(name);
  t.range = *RangeRef::parse(range);
  for (auto& c : cols) {
    TableColumn col;
    col.name = std::move(c);
    t.columns.push_back(std::move(col));
  }
  return t;
}

// Both arguments go in as they are, so callers must escape names and formulas for XML themselves.
std::string table_root(const std::string& attrs, const std::string& inner) {
  return std::string("<table xmlns=\"") + test::ns_main + "\" " + attrs + ">" + inner + "</table>";
}

// The references run rId7, rId9, rId8, and rId9 has no relationship. It has to be passed over
// without a warning and without using up an id, which leaves table1 and table2 as ids 1 and 2.
TEST(TablePart, ReadsTablesWithWorkbookWideIds) {
  Parts p = test::sheet_package(
      "<tableParts count=\"3\"><tablePart r:id=\"rId7\"/><tablePart r:id=\"rId9\"/><tablePart r:id=\"rId8\"/></tableParts>",
      "", {{"rId7", "table", "../tables/table1.xml"}, {"rId8", "table", "../tables/table2.xml"}});
  // The values are picked to tell rival sources apart: id 40 against the workbook's own count,
  // name against displayName, and a totals label beside a custom formula. The filter ends at row 9
  // because row 10 holds the totals.
  p.emplace_back("xl/tables/table1.xml",
                 table_root("id=\"40\" name=\"N\" displayName=\"Sales_2\" ref=\"B2:D10\" totalsRowCount=\"1\"",
                            "<autoFilter ref=\"B2:D9\"><filterColumn colId=\"1\"><top10 val=\"3\"/></filterColumn></autoFilter>"
                            "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Re_x000a_gion\" totalsRowLabel=\"Total\"/>"
                            "<tableColumn id=\"2\" name=\"Amount\" totalsRowFunction=\"custom\" totalsRowLabel=\"ignored\">"
                            "<calculatedColumnFormula> _xlfn.XOR(B3,1) </calculatedColumnFormula>"
                            "<totalsRowFormula>SUBTOTAL(109,[Amount])</totalsRowFormula></tableColumn>"
                            "<tableColumn id=\"3\" totalsRowFunction=\"sum\" totalsRowLabel=\"kept\"/></tableColumns>"
                            "<tableStyleInfo name=\"TableStyleLight9\" showFirstColumn=\"1\" showRowStripes=\"1\"/>"));
  // Without displayName the plain name is used. There is also no id, no column list, no filter and
  // no style, so this part shows what each absence reads as.
  p.emplace_back("xl/tables/table2.xml", table_root("name=\"Second\" ref=\"F1:F4\" headerRowCount=\"0\"", ""));
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(p), &warnings);
  EXPECT_TRUE(warnings.empty());
  const auto& tables = wb.sheet(0).tables;
  ASSERT_EQ(tables.size(), 2u);
  const Table& a = tables[0];
  // The 40 in the file is dropped; ids are handed out from 1 in the order the tables are read.
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(a.name, "Sales_2");
  EXPECT_EQ(a.range, *RangeRef::parse("B2:D10"));
  EXPECT_TRUE(a.header_row);
  EXPECT_TRUE(a.totals_row);
  ASSERT_EQ(a.columns.size(), 3u);
  // The escape _x000a_ in the name attribute becomes a real line break in the model.
  EXPECT_EQ(a.columns[0], (TableColumn{"Re\ngion", TotalsFn::None, "Total", std::nullopt}));
  // For a custom function totals_label holds the totals formula, so the label in the file is lost.
  // The column formula loses its surrounding spaces and its _xlfn. prefix, which the writer adds
  // again.
  EXPECT_EQ(a.columns[1], (TableColumn{"Amount", TotalsFn::Custom, "SUBTOTAL(109,[Amount])", "XOR(B3,1)"}));
  // A label beside a built-in function is kept on reading, although PartText shows that it isn't
  // written back. A column with no name attribute reads as an empty name, not a made-up one.
  EXPECT_EQ(a.columns[2], (TableColumn{"", TotalsFn::Sum, "kept", std::nullopt}));
  EXPECT_EQ(a.style, "TableStyleLight9");
  EXPECT_TRUE(a.first_col && a.banded_rows);
  EXPECT_FALSE(a.last_col || a.banded_cols);
  EXPECT_TRUE(a.filter_button);
  // The filter's column is counted from 0 within the table, so 1 is Amount. With no attribute but
  // val, both flags of Top10 come out false.
  EXPECT_EQ(a.filter, (std::vector<FilterEntry>{{1, FilterCriterion::Top10{false, false, 3}}}));

  const Table& b = tables[1];
  EXPECT_EQ(b.id, 2u);
  EXPECT_EQ(b.name, "Second");
  EXPECT_FALSE(b.header_row);
  EXPECT_FALSE(b.totals_row);
  EXPECT_TRUE(b.columns.empty());
  EXPECT_EQ(b.style, "");
  // The stripes come from tableStyleInfo and the button from autoFilter, so a part with neither
  // has both off.
  EXPECT_FALSE(b.banded_rows || b.filter_button);
}

// Four references give no table but just two warnings. An absent part and broken XML are reported,
// while a range that doesn't parse and a reference without an id are dropped silently.
TEST(TablePart, MissingAndDamagedPartsAreSkipped) {
  Parts p = test::sheet_package("<tableParts><tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/><tablePart r:id=\"rId3\"/>"
                                "<tablePart/></tableParts>",
                                "",
                                {{"rId1", "table", "../tables/table1.xml"},
                                 {"rId2", "table", "../tables/table2.xml"},
                                 {"rId3", "table", "../tables/table3.xml"}});
  // The start tag is never closed, so the part fails as XML before its range matters.
  p.emplace_back("xl/tables/table2.xml", "<table ref=\"A1:B2\"");
  // This part is well-formed; it is dropped because "A1:B" has no row for its second corner.
  p.emplace_back("xl/tables/table3.xml", table_root("ref=\"A1:B\"", ""));
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(p), &warnings);
  EXPECT_TRUE(wb.sheet(0).tables.empty());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "missing part xl/tables/table1.xml");
  // Finding the prefix at position 0 tests how the warning starts, which leaves the parser's own
  // wording free to change.
  EXPECT_EQ(warnings[1].rfind("skipped xl/tables/table2.xml: ", 0), 0u) << warnings[1];
}

TEST(TablePart, HeaderCellsCountAgainstTheCellBound) {
  Parts p = test::sheet_package("<tableParts><tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/></tableParts>", "",
                                {{"rId1", "table", "../tables/table1.xml"}, {"rId2", "table", "../tables/table2.xml"}});
  // XFD is the last column, 16384, so the header row of this table alone passes the bound of
  // 16000. The two header cells of Small still fit, so a table too large must not stop the ones
  // after it.
  p.emplace_back("xl/tables/table1.xml", table_root("name=\"Wide\" ref=\"A1:XFD3\"", ""));
  p.emplace_back("xl/tables/table2.xml", table_root("name=\"Small\" ref=\"A5:B7\"", ""));
  auto r = read_xlsx(test::zip_parts(p), ReadLimits{.cells = 16'000});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->first.sheet(0).tables.size(), 1u);
  EXPECT_EQ(r->first.sheet(0).tables[0].name, "Small");
  // The dropped table takes no id, so the one that stays is numbered 1.
  EXPECT_EQ(r->first.sheet(0).tables[0].id, 1u);
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{"some tables were dropped to keep the workbook within its size limit"}));
}

TEST(TablePart, NamesMadeValidAndUnique) {
  struct Case {
    std::string name;
    std::uint32_t id;
    std::string want;
  };
  // One set of names serves every case below, so their order matters: "data" becomes data2 and
  // "DATA" becomes DATA3 because "Data" came before them and letter case is ignored.
  table_part::UniqueNames names = table_part::table_names();
  // A name that is empty, starts with a digit (² included) or reads as a cell reference is
  // replaced by Table and the id. Otherwise a bad character turns into an underscore: Sales-Q1
  // gives Sales_Q1. A backslash is kept in first place but not later, so \x\y gives \x_y. R2D2
  // stays, as it is no cell reference.
  const std::vector<Case> cases = {
      {"2024 Sales", 3, "Table3"}, {"Sales-Q1", 4, "Sales_Q1"}, {"R2D2", 5, "R2D2"},   {"A1", 6, "Table6"},
      {"Data", 7, "Data"},         {"data", 8, "data2"},        {"DATA", 9, "DATA3"},  {"", 10, "Table10"},
      {"\\x\\y", 11, "\\x_y"},     {"_t.1", 12, "_t.1"},        {"Été", 13, "Été"},    {"XFD1048576", 14, "Table14"},
      {"²x", 15, "Table15"}, {"ªx", 16, "ªx"}, {"©x", 17, "_x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table_part::written_name(c.name, c.id, names), c.want);
  }
}

TEST(TablePart, ColumnNames) {
  // An empty name is made from its position, counted from 1. "amount" equals "Amount" but for
  // case, so it takes the number 2 and keeps its own letters.
  Table t = table("T", "A1:C5", {"", "Amount", "amount"});
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"Column1", "Amount", "amount2"}));
  // The range sets how many names come back: the fourth column has no entry in the model and is
  // made up as Column4.
  t.range = *RangeRef::parse("A1:D5");
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"Column1", "Amount", "amount2", "Column4"}));
  // The range has two columns, so the last two entries are cut off before "ä" could clash with
  // "Ä".
  t = table("T", "A1:B5", {"", "Ä", "ä", "x"});
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"Column1", "Ä"}));
  // A name of spaces alone is kept as it is; only an empty one is made up.
  t = table("T", "A1:C5", {" ", "  ", ""});
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{" ", "  ", "Column3"}));
  // "X" clashes with "x", and X2 is taken by "x2" whatever its case, so the count moves on to X3.
  t = table("T", "A1:C5", {"x2", "x", "X"});
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"x2", "x", "X3"}));
  // The second "x" becomes x2, which the third column already uses as its own name. The number is
  // added to the whole name, so "x2" turns into x22.
  t = table("T", "A1:C5", {"x", "x", "x2"});
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"x", "x2", "x22"}));
  // Many equal names number on without searching from 2 each time.
  t = table("T", "A1:DCR1", std::vector<std::string>(2800, "Dup"));
  // DCR is column 4*676 + 3*26 + 18 = 2800, so the range is exactly as wide as the list and no
  // name is cut off or made up.
  const auto many = table_part::table_columns(t);
  ASSERT_EQ(many.size(), 2800u);
  EXPECT_EQ(many[1], "Dup2");
  EXPECT_EQ(many.back(), "Dup2800");
  // The made-up name for position 2 is Column2, which the first column holds, so it gets a 2 added
  // and becomes Column22.
  t = table("T", "A1:C5", {"Column2", "", "ä"});
  t.columns.push_back(t.columns.back());
  // This fourth entry lies outside the three columns of the range, so it must neither appear nor
  // force a number onto "ä".
  t.columns.back().name = "Ä";
  EXPECT_EQ(table_part::table_columns(t), (std::vector<std::string>{"Column2", "Column22", "ä"}));
}

TEST(TablePart, WhichTablesAreWritten) {
  struct Case {
    std::string range;
    bool header, totals, written;
  };
  // With a totals row, at least one data row must be left: three rows with a header, two without.
  // Without a totals row a single row is enough, even when it is the header.
  const std::vector<Case> cases = {
      {"A1:C1", true, false, true},  {"A1:C1", true, true, false},  {"A1:C2", true, true, false},
      {"A1:C3", true, true, true},   {"A1:C1", false, false, true}, {"A1:C1", false, true, false},
      {"A1:C2", false, true, true},  {"A1:C2", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range + (c.header ? " header" : "") + (c.totals ? " totals" : ""));
    Table t = table("T", c.range);
    t.header_row = c.header;
    t.totals_row = c.totals;
    EXPECT_EQ(table_part::is_written(t), c.written);
  }
}

// The parts are compared as whole strings, so the order of attributes and elements counts, as does
// every default that is written out.
TEST(TablePart, PartText) {
  Table t = table("Sales", "B2:D10", {"Region", "Amount", "Calc"});
  t.totals_row = true;
  t.columns[0].totals_label = "Total";
  t.columns[1].totals = TotalsFn::Sum;
  // A label is written for a column without a function, as for Region; beside a built-in function
  // it is left out.
  t.columns[1].totals_label = "not written";
  t.columns[2].totals = TotalsFn::Custom;
  // The model holds the formula as a user sees it. The writer adds the _xlfn. prefix that the file
  // form of XOR needs.
  t.columns[2].totals_label = "XOR(1,0)";
  // The short form [@Amount] is spelled out in the part with the table's written name:
  // Sales[[#This Row],[Amount]].
  t.columns[2].formula = "[@Amount]*2";
  // Index 1 becomes colId 1, the Amount column. The autoFilter covers B2:D9 and stops above the
  // totals in row 10.
  t.filter = {{1, FilterCriterion::Values{{"x"}, false}}};
  t.banded_cols = true;
  t.last_col = true;
  table_part::UniqueNames names = table_part::table_names();
  std::vector<Style> dxfs;
  EXPECT_EQ(table_part::table_xml(t, 4, names, dxfs),
            decl + "<table xmlns=\"" + test::ns_main +
                "\" id=\"4\" name=\"Sales\" displayName=\"Sales\" ref=\"B2:D10\" totalsRowCount=\"1\">"
                "<autoFilter ref=\"B2:D9\"><filterColumn colId=\"1\"><filters><filter val=\"x\"/></filters></filterColumn></autoFilter>"
                "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Region\" totalsRowLabel=\"Total\"/>"
                "<tableColumn id=\"2\" name=\"Amount\" totalsRowFunction=\"sum\"/>"
                "<tableColumn id=\"3\" name=\"Calc\" totalsRowFunction=\"custom\"><calculatedColumnFormula>Sales[[#This Row],[Amount]]*2"
                "</calculatedColumnFormula><totalsRowFormula>_xlfn.XOR(1,0)</totalsRowFormula></tableColumn></tableColumns>"
                "<tableStyleInfo showFirstColumn=\"0\" showLastColumn=\"1\" showRowStripes=\"1\""
                " showColumnStripes=\"1\"/></table>");

  // The model has one column for a range of two, so the second is written as Column2. The line
  // break in the first name must become a character reference, since an XML reader turns a bare
  // one in an attribute into a space.
  Table h = table("A<B", "A1:B3", {"x\ny"});
  h.header_row = false;
  // With no totals row the label is not written, and totalsRowShown="0" stands where the first
  // table had totalsRowCount.
  h.columns[0].totals_label = "only with totals";
  h.style = "Mine&Co";
  h.banded_rows = false;
  EXPECT_EQ(table_part::table_xml(h, 5, names, dxfs),
            decl + "<table xmlns=\"" + test::ns_main +
                "\" id=\"5\" name=\"A_B\" displayName=\"A_B\" ref=\"A1:B3\" headerRowCount=\"0\" totalsRowShown=\"0\">"
                "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"x&#10;y\"/><tableColumn id=\"2\" name=\"Column2\"/>"
                "</tableColumns><tableStyleInfo name=\"Mine&amp;Co\" showFirstColumn=\"0\" showLastColumn=\"0\""
                " showRowStripes=\"0\" showColumnStripes=\"0\"/></table>");
}

// A file whose column names differ from their header cells (a name escaped twice, here): the
// cells are what readers show, so a save writes them as they are and the names follow them,
// unique as names must be.
TEST(TablePart, HeaderCellsWinOverColumnNames) {
  // Each header cell tests a different point: A1 differs from its column name by one level of
  // escaping, B1 agrees, and C1 repeats B1 while its column is called Total.
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The text goes in unescaped, so callers pass it ready for XML.
  const auto text = [](const char* at, const char* t) {
    return std::string("<c r=\"") + at + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                     "\"><sheetData><row r=\"1\">" + text("A1", "Date&amp;Time") + text("B1", "Amount") +
                     text("C1", "Amount") + "</row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c>"
                     "<c r=\"C2\"><v>3</v></c></row></sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/>"
                     "</tableParts></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "table", "../tables/table1.xml"}}));
  p.emplace_back("xl/tables/table1.xml",
                 table_root("id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:C2\"",
                            "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Date&amp;amp;Time\"/><tableColumn "
                            "id=\"2\" name=\"Amount\"/><tableColumn id=\"3\" name=\"Total\"/></tableColumns>"));
  const Workbook wb = test::open_book(test::zip_parts(p));
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const auto& cols = wb.sheet(0).tables[0].columns;
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].name, "Date&Time");
  EXPECT_EQ(cols[1].name, "Amount");
  // The name follows cell C1, not the "Total" of the part, and gets a 2 because the column before
  // it is already Amount.
  EXPECT_EQ(cols[2].name, "Amount2");
  const std::string bytes = test::save_book(wb);
  const Workbook back = test::open_book(bytes);
  EXPECT_EQ(back.sheet(0).cells.get(0, 0)->value, Value::text("Date&Time"));
  // Making the name unique must not reach the cell: C1 stays "Amount" although its column is
  // Amount2.
  EXPECT_EQ(back.sheet(0).cells.get(0, 2)->value, Value::text("Amount"));
  EXPECT_NE(test::part_of(bytes, "xl/tables/table1.xml").find("<tableColumn id=\"1\" name=\"Date&amp;Time\"/>"),
            std::string::npos);
  // Names already settled must come back unchanged, so that a second reading doesn't number
  // Amount2 again.
  EXPECT_EQ(back.sheet(0).tables[0].columns, cols);
}

TEST(TablePart, RoundTripNumbersPartsAndFillsHeaders) {
  Workbook wb;
  Table a = table("Sales", "A1:C4", {"Region", "Amount", "Share"});
  // An id far from 1 shows that a save numbers tables afresh instead of writing the model's id.
  a.id = 70;
  a.totals_row = true;
  a.columns[1].totals = TotalsFn::Average;
  a.columns[2].totals = TotalsFn::Custom;
  a.columns[2].totals_label = "SUM(B2:B3)";
  a.columns[2].formula = "B2/2";
  a.filter = {{0, FilterCriterion::Values{{"East"}, true}}};
  a.style = "TableStyleLight1";
  // A header and a totals row fill both rows of E1:F2, leaving no data row, so this table is not
  // written and must use up no relationship or part number.
  Table skipped = table("Empty", "E1:F2");
  skipped.totals_row = true;
  wb.sheet_mut(0)->tables = {a, skipped};
  Cell five;
  five.value = Value::number(5);
  // Row 0, column 1 is B1, the header cell of Amount, which now holds a number that disagrees with
  // the column's name.
  wb.sheet_mut(0)->cells.set(0, 1, five);
  Sheet second("Two");
  Table b = table("Sales", "B2:B3", {"Only"});
  b.header_row = false;
  b.filter_button = false;
  // The table is copied in, so b can still serve as the expected value after the sheet is moved
  // into the workbook.
  second.tables = {b};
  wb.sheets.push_back(Workbook::share(std::move(second)));

  const std::string bytes = test::save_book(wb);
  const std::string sheet1 = test::part_of(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet1.find("<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"), std::string::npos) << sheet1;
  EXPECT_NE(test::part_of(bytes, "xl/tables/table1.xml").find(" id=\"1\" name=\"Sales\""), std::string::npos);
  // Part numbers run on across sheets. The second sheet's table gets 2, as the skipped one took no
  // number.
  EXPECT_NE(test::part_of(bytes, "xl/tables/table2.xml").find(" id=\"2\" name=\"Sales\""), std::string::npos);
  // The second table belongs to the other sheet, so this sheet's relationships must not mention
  // it.
  EXPECT_EQ(test::part_of(bytes, "xl/worksheets/_rels/sheet1.xml.rels").find("table2"), std::string::npos);
  EXPECT_NE(test::part_of(bytes, "[Content_Types].xml")
                .find("<Override PartName=\"/xl/tables/table2.xml\" ContentType=\"application/vnd.openxmlformats-"
                      "officedocument.spreadsheetml.table+xml\"/>"),
            std::string::npos);

  const Workbook back = test::open_book(bytes);
  ASSERT_EQ(back.sheet(0).tables.size(), 1u);
  Table want = a;
  want.id = 1;
  // A header cell holding a value is written as it is, and the column's name follows it.
  want.columns[1].name = "5";
  // The whole table is compared, so totals, formula, filter and style must survive along with the
  // id and names.
  EXPECT_EQ(back.sheet(0).tables[0], want);
  EXPECT_EQ(back.sheet(0).cells.get(0, 1)->value, Value::number(5));
  // Empty header cells hold the column names.
  EXPECT_EQ(back.sheet(0).cells.get(0, 0)->value, Value::text("Region"));
  ASSERT_EQ(back.sheet(1).tables.size(), 1u);
  Table want_b = b;
  want_b.id = 2;
  // The second table of a name is renamed as it is read: no formula could name it.
  want_b.name = "Table1";
  // A table without a style stays without one.
  EXPECT_EQ(back.sheet(1).tables[0], want_b);
}

// Header names a save must give back as they were read: spaces alone, and characters the XML
// escapes, whose text must be escaped once.
TEST(TablePart, HeaderNamesSurviveASaveAndReopen) {
  Parts p = test::sheet_package("<tableParts count=\"1\"><tablePart r:id=\"rId7\"/></tableParts>", "",
                                {{"rId7", "table", "../tables/table1.xml"}});
  p.emplace_back("xl/tables/table1.xml",
                 table_root("id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:C3\"",
                            "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Date&amp;Time\"/>"
                            "<tableColumn id=\"2\" name=\"  \"/><tableColumn id=\"3\" name=\"a&lt;b&gt;&quot;c\"/>"
                            "</tableColumns>"));
  const Workbook wb = test::open_book(test::zip_parts(p));
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const std::vector<std::string> want = {"Date&Time", "  ", "a<b>\"c"};
  // The first pass saves the book as read from the hand-made parts; the second saves what the
  // first reopened, where an escape added per save would show up.
  Workbook back = wb;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::string bytes = test::save_book(back);
    const std::string part = test::part_of(bytes, "xl/tables/table1.xml");
    EXPECT_NE(part.find("name=\"Date&amp;Time\""), std::string::npos) << part;
    EXPECT_EQ(part.find("&amp;amp;"), std::string::npos) << part;
    back = test::open_book(bytes);
    ASSERT_EQ(back.sheet(0).tables.size(), 1u);
    const Table& t = back.sheet(0).tables[0];
    ASSERT_EQ(t.columns.size(), 3u);
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(t.columns[i].name, want[i]);
      const Cell* header = back.sheet(0).cells.get(0, static_cast<std::uint32_t>(i));
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->value, Value::text(want[i]));
    }
  }
}

// Every road a table's texts take through a save and a reopen escapes them exactly once: column
// names (markup characters, the structured reference escapes, a control character and a text that
// looks like an escape), a totals label, a custom totals formula, a calculated column, the filter's
// values, a cell formula naming the columns, and the shared strings. Two saves give the same book.
TEST(TablePart, TextsAreEscapedOnceOnEveryRoad) {
  // The last name holds text that looks like an escape and a real control character, so a reader
  // must be able to tell the two apart afterwards.
  const std::vector<std::string> names = {"Date&Time", "It's [1] #n", "a<b>\"c", "_x0041_ &\x01"};
  Workbook wb = test::book_with([&](Sheet& s) {
    Table t = table("T", "A1:D4", names);
    t.totals_row = true;
    t.columns[0].totals_label = "Tot&al <x> \x02_x0042_";
    t.columns[1].totals = TotalsFn::Sum;
    t.columns[2].totals = TotalsFn::Custom;
    // Inside a structured reference an apostrophe escapes brackets, # and itself, so the column
    // It's [1] #n is spelled It''s '[1'] '#n. The quoted tail adds markup characters within a
    // string literal.
    t.columns[2].totals_label = "SUBTOTAL(109,[It''s '[1'] '#n])&\"<&>\"";
    t.columns[3].formula = "[@[Date&Time]]&\"&<\"&[@[It''s '[1'] '#n]]";
    t.filter = {{0, FilterCriterion::Values{{"x&y", "a<b"}, false}},
                {2, FilterCriterion::Custom{{"<>", "<q>&"}, std::nullopt, false}}};
    // The header cells hold the same texts as the columns, since a differing cell would win and
    // rename its column.
    for (std::uint32_t c = 0; c < names.size(); ++c) s.cells.set(0, c, Cell(Value::text(names[c])));
    s.cells.set(1, 0, Cell(Value::text("x&y _x0043_ \x03")));
    s.cells.set(1, 1, Cell(Value::number(1)));
    s.cells.set(2, 1, Cell(Value::number(2)));
    // The formula sits in F2, outside A1:D4, so it reaches the table by name and not as one of its
    // cells.
    s.cells.set(1, 5, Cell::with_formula(Formula("SUM(T[It''s '[1'] '#n])&T[[#Headers],[Date&Time]]&\"&\"")));
    s.tables.push_back(std::move(t));
  });
  std::vector<Workbook> reads;
  Workbook back = wb;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::string bytes = test::save_book(back);
    for (const char* part : {"xl/tables/table1.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
      const std::string text = test::part_of(bytes, part);
      EXPECT_EQ(text.find("&amp;amp;"), std::string::npos) << text;
      EXPECT_EQ(text.find("&amp;lt;"), std::string::npos) << text;
    }
    const std::string table_text = test::part_of(bytes, "xl/tables/table1.xml");
    // A literal _x0041_ is written as _x005F_x0041_, its first underscore escaped, or it would be
    // read back as the letter A. The control character becomes _x0001_, as XML 1.0 can't hold it.
    for (const char* once : {"name=\"Date&amp;Time\"", "name=\"It's [1] #n\"", "name=\"a&lt;b&gt;&quot;c\"",
                             "name=\"_x005F_x0041_ &amp;_x0001_\"", "totalsRowLabel=\"Tot&amp;al &lt;x&gt; _x0002__x005F_x0042_\"",
                             "<filter val=\"x&amp;y\"/>", "val=\"&lt;q&gt;&amp;\""})
      EXPECT_NE(table_text.find(once), std::string::npos) << once << "\n" << table_text;
    back = test::open_book(bytes);
    ASSERT_EQ(back.sheet(0).tables.size(), 1u);
    const Table& t = back.sheet(0).tables[0];
    ASSERT_EQ(t.columns.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(t.columns[i].name, names[i]);
      EXPECT_EQ(back.sheet(0).value(0, static_cast<std::uint32_t>(i)), Value::text(names[i]));
    }
    EXPECT_EQ(t.columns[0].totals_label, wb.sheet(0).tables[0].columns[0].totals_label);
    EXPECT_EQ(t.filter, wb.sheet(0).tables[0].filter);
    EXPECT_EQ(back.sheet(0).value(1, 0), Value::text("x&y _x0043_ \x03"));
    reads.push_back(back);
  }
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].sheet(0).tables, reads[1].sheet(0).tables);
  const Cell* f0 = reads[0].sheet(0).cell(1, 5);
  const Cell* f1 = reads[1].sheet(0).cell(1, 5);
  ASSERT_TRUE(f0 && f0->formula && f1 && f1->formula);
  // Formulas are compared between the two reads, not with the text first typed in; after one round
  // trip the spelling must have settled.
  EXPECT_EQ(f0->formula->text(), f1->formula->text());
  EXPECT_NE(f0->formula->text().find("[Date&Time]"), std::string::npos) << f0->formula->text();
  const auto& cols = reads[1].sheet(0).tables[0].columns;
  ASSERT_TRUE(cols[3].formula && cols[2].totals_label);
  EXPECT_NE(cols[3].formula->find("\"&<\""), std::string::npos) << *cols[3].formula;
  EXPECT_NE(cols[2].totals_label->find("\"<&>\""), std::string::npos) << *cols[2].totals_label;
}

// A table filled by a data connection's query goes back with its query part, related to it, and
// with its columns' ids, by which the query names them; once its columns change it is a plain table.
TEST(TablePart, QueryTablesAreKeptWithTheirColumnIds) {
  // The ids 7 and 2 are neither in order nor a count from 1, so a writer that numbered the columns
  // afresh would break the links in tableColumnId and be caught.
  const std::string query = std::string("<queryTable xmlns=\"") + test::ns_main +
                            "\" name=\"Q\" connectionId=\"1\"><queryTableRefresh nextId=\"9\"><queryTableFields count=\"2\">"
                            "<queryTableField id=\"7\" name=\"a\" tableColumnId=\"7\"/><queryTableField id=\"2\" name=\"b\" "
                            "tableColumnId=\"2\"/></queryTableFields></queryTableRefresh></queryTable>";
  Parts p = test::sheet_package("<tableParts count=\"1\"><tablePart r:id=\"rId7\"/></tableParts>", "",
                                {{"rId7", "table", "../tables/table1.xml"}});
  p.emplace_back("xl/tables/table1.xml",
                 table_root("id=\"4\" name=\"Q\" displayName=\"Q\" ref=\"A1:B3\" tableType=\"queryTable\"",
                            "<tableColumns count=\"2\"><tableColumn id=\"7\" uniqueName=\"7\" name=\"a\" "
                            "queryTableFieldId=\"7\"/><tableColumn id=\"2\" uniqueName=\"2\" name=\"b\" "
                            "queryTableFieldId=\"2\"/></tableColumns>"));
  p.emplace_back("xl/tables/_rels/table1.xml.rels", test::rels_xml({{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}));
  p.emplace_back("xl/queryTables/queryTable1.xml", query);
  const Workbook wb = test::open_book(test::zip_parts(p));
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const std::string bytes = test::save_book(wb);
  EXPECT_EQ(test::part_of(bytes, "xl/queryTables/queryTable1.xml"), query);
  EXPECT_NE(test::part_of(bytes, "xl/tables/_rels/table1.xml.rels").find("Target=\"../queryTables/queryTable1.xml\""),
            std::string::npos);
  // Unchanged, the table goes back as its part was written, its id this save's.
  const std::string table = test::part_of(bytes, "xl/tables/table1.xml");
  EXPECT_NE(table.find("id=\"1\" name=\"Q\" displayName=\"Q\" ref=\"A1:B3\" tableType=\"queryTable\""), std::string::npos)
      << table;
  EXPECT_NE(table.find("<tableColumn id=\"7\" uniqueName=\"7\" name=\"a\" queryTableFieldId=\"7\"/><tableColumn "
                       "id=\"2\" uniqueName=\"2\" name=\"b\" queryTableFieldId=\"2\"/>"),
            std::string::npos)
      << table;
  // Changed but for its columns, it is written from the model with its columns' ids and query attributes.
  Workbook restyled = wb;
  // A change to the stripes is enough to have the part written from the model. The different
  // attribute order expected below, queryTableFieldId before name, tells that road from the one
  // that keeps the part's text.
  restyled.sheet_mut(0)->tables[0].banded_cols = true;
  const std::string written = test::part_of(test::save_book(restyled), "xl/tables/table1.xml");
  EXPECT_NE(written.find(" tableType=\"queryTable\""), std::string::npos) << written;
  EXPECT_NE(written.find("<tableColumn id=\"7\" uniqueName=\"7\" queryTableFieldId=\"7\" name=\"a\"/><tableColumn "
                         "id=\"2\" uniqueName=\"2\" queryTableFieldId=\"2\" name=\"b\"/>"),
            std::string::npos)
      << written;
  EXPECT_NE(test::part_of(bytes, "[Content_Types].xml").find("/xl/queryTables/queryTable1.xml"), std::string::npos);
  // Through a second save too.
  EXPECT_EQ(test::part_of(test::save_book(test::open_book(bytes)), "xl/queryTables/queryTable1.xml"), query);

  Workbook wider = wb;
  Table& t = wider.sheet_mut(0)->tables[0];
  // The range and the column list grow together, giving a third column that the query has no field
  // for.
  t.range = *RangeRef::parse("A1:C3");
  t.columns.push_back(TableColumn{"c", TotalsFn::None, std::nullopt, std::nullopt});
  const std::string plain = test::save_book(wider);
  EXPECT_EQ(test::part_of(plain, "xl/queryTables/queryTable1.xml"), "(missing)");
  // Searching for the bare word covers both the tableType value and the queryTableFieldId
  // attributes, so no trace of the query may stay in the plain table.
  EXPECT_EQ(test::part_of(plain, "xl/tables/table1.xml").find("queryTable"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
