// The AutoFilter commands and the custom condition test.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../formats/xls_fixture.h"
#include "../formats/xlsx_fixture.h"
#include "engine/bus/session.h"
#include "engine/cmd/data/data_family.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/file/file_io.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_write.h"
#include "json/json.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

// Drives the filter commands through the session and judges them mainly by the rows left visible.
// A filter covers a range with a header row and stores its criteria by column offset from the
// range's left edge; evaluating them sets the hidden flags that `visible` reads back. Edits to
// cells leave those flags alone until a filter command runs again. States such as hidden buttons,
// date groups or tables are put straight into a copied workbook or come from a built file. The
// last tests check the bare condition test, the command order and sorting under a filter.
class Filter : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The shown values of the visible rows of a one-column range, joined by ",".
  std::string visible(std::string_view range) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (sheet().is_row_hidden(row)) continue;
      // The comma depends on text already gathered, so an empty cell at the start leaves no trace,
      // while one further down shows as an extra comma: `Yes,no,` ends with a visible blank.
      if (!out.empty()) out += ',';
      out += sheet().value(row, r.start.col).display();
    }
    return out;
  }
  // Filters A1:A(n+1) (header "H" above the given values) by one criterion; the visible values.
  std::string filtered(std::string_view column_values, std::string_view criterion) {
    // Starts from a new workbook, so no filter or hidden row of an earlier case is left over.
    s = Session();
    s.new_workbook();
    // Cutting the first `[` off the given array lets the header row be put in front: `[["a"]]`
    // becomes `[["H"],["a"]]`.
    values("A1", std::string(R"([["H"],)") + std::string(column_values.substr(1)));
    const std::size_t n = parse_json(column_values)->as_array()->size();
    // One row more than the values, for the header: four values give A1:A5.
    const std::string range = "A1:A" + std::to_string(n + 1);
    EXPECT_EQ(run("data.filter", R"({"range":")" + range + "\"}"), R"({"filter":true,"range":")" + range + "\"}");
    // The criterion is a bare piece of JSON such as `"values":["x"]`, set into the object after
    // the column.
    const std::string r = run("data.filterBy", std::string(R"({"column":"A",)") + std::string(criterion) + "}");
    EXPECT_TRUE(r.starts_with(R"({"hiddenRows":)")) << r;
    return visible("A2:A" + std::to_string(n + 1));
  }
  // Replaces the session with one that has the opened file as its document. A failed ASSERT here
  // leaves this helper but not the test that called it.
  void open(const std::string& name, const std::string& bytes) {
    auto opened = io::open_bytes(name, bytes);
    ASSERT_TRUE(opened) << opened.error().text();
    s = Session();
    s.add_document(DocState(std::move(opened->wb), name, name));
  }
  // Changes the workbook without a command. The callback works on a copy, which then becomes the
  // document's workbook, so pointers to the earlier one still see the old state.
  template <class F>
  void prepare(F f) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    f(*wb);
    doc().wb = std::move(wb);
  }
};

TEST_F(Filter, OnTopClearAverageOff) {
  values("A1", R"([["N"],[5],[9],[9],[7],[1]])");
  EXPECT_EQ(run("data.filter", R"({"range":"A1:A6"})"), R"({"filter":true,"range":"A1:A6"})");
  // The two largest are the 9s, so 5, 7 and 1 are hidden.
  EXPECT_EQ(run("data.filterBy", R"({"column":"A","top":{"count":2}})"), R"({"hiddenRows":3})");
  EXPECT_EQ(run("data.clearFilter"), "null");
  EXPECT_EQ(visible("A2:A6"), "5,9,9,7,1");
  // The criterion was cleared but the filter is still on, so a column offset is enough. The
  // average is 31 / 5 = 6.2, which hides 5 and 1.
  EXPECT_EQ(run("data.filterBy", R"({"column":0,"aboveAverage":true})"), R"({"hiddenRows":2})");
  // Without a range the command turns an existing filter off and shows its rows again.
  EXPECT_EQ(run("data.filter"), R"({"filter":false})");
  EXPECT_EQ(visible("A2:A6"), "5,9,9,7,1");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Filter"})");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Filter Column"})");
}

TEST_F(Filter, WithoutAFilterTheRegionIsFilteredAndSubtotalsFollow) {
  values("A1", R"([["Item","Amount"],["a",5],["b",11],["c",9],["d",20]])");
  // The active cell decides which region gets the filter when there is none yet.
  doc().selection = Selection::at(0, 0);
  EXPECT_EQ(run("data.filterBy", R"({"column":"B","custom":{"op":">","value":"10"}})"), R"({"hiddenRows":2})");
  ASSERT_TRUE(sheet().autofilter);
  EXPECT_EQ(sheet().autofilter->range.a1(), "A1:B5");
  // Code 103 counts the non-empty cells of visible rows, here b and d. The raw string needs its
  // own delimiter because the formula contains `)"`.
  EXPECT_EQ(run("formulas.evaluate", R"j({"formula":"=SUBTOTAL(103,A2:A5)"})j"), "2.0");
}

TEST_F(Filter, Columns) {
  values("C1", R"([["a","b","c"],[1,2,3]])");
  ASSERT_EQ(run("data.filter", R"({"range":"C1:E2"})"), R"({"filter":true,"range":"C1:E2"})");
  // `$D`, `d` and 1 all mean the second column of C1:E2: letters name sheet columns, numbers count
  // from the range's left edge. Filtering the column again replaces its criterion, so the count
  // stays at 1.
  for (std::string_view col : {R"("$D")", R"("d")", "1"}) {
    ASSERT_TRUE(run("data.filterBy", std::string(R"({"column":)") + std::string(col) + R"(,"values":["x"]})").starts_with("{"));
    ASSERT_EQ(sheet().autofilter->criteria.size(), 1u) << col;
    EXPECT_EQ(sheet().autofilter->criteria[0].first, 1u) << col;
  }
  // Clearing a column that has no criterion leaves the others alone.
  ASSERT_TRUE(run("data.filterBy", R"({"column":2,"clear":true})").starts_with("{"));
  EXPECT_EQ(sheet().autofilter->criteria.size(), 1u);
  // An empty list of values is still a criterion and is stored, unlike a call that names no
  // criterion at all.
  ASSERT_TRUE(run("data.filterBy", R"({"column":"E","values":[]})").starts_with("{"));
  EXPECT_EQ(sheet().autofilter->criteria.back().first, 2u);
  const auto before = doc().wb;
  // A negative offset and letters beyond the last column are reported like an absent `column`. B
  // and offset 3 can be read, but lie just left and just right of C:E.
  EXPECT_EQ(run("data.filterBy", R"({"column":-1})"), "error: invalid parameters for `data.filterBy`: missing `column`");
  EXPECT_EQ(run("data.filterBy", R"({"column":"ABCD"})"), "error: invalid parameters for `data.filterBy`: missing `column`");
  EXPECT_EQ(run("data.filterBy", R"({"values":["x"]})"), "error: invalid parameters for `data.filterBy`: missing `column`");
  EXPECT_EQ(run("data.filterBy", R"({"column":"B"})"),
            "error: invalid parameters for `data.filterBy`: column outside the filter range");
  EXPECT_EQ(run("data.filterBy", R"({"column":3})"),
            "error: invalid parameters for `data.filterBy`: column outside the filter range");
  EXPECT_EQ(doc().wb, before);
}

TEST_F(Filter, Criteria) {
  // `criterion` goes to `filtered` as it stands, and `visible` is what that returns.
  struct Case {
    std::string_view values, criterion, visible;
  };
  // `9x` passes `> 10` because it is compared as text, where 9 comes after 1. A second operator
  // without a value tests for blank: `<>` also hides the empty cell, and `=` joined by or shows
  // it. Ties at the limit pass together, a top count of 0 acts like 1, and with an average of 4
  // the value 4 is neither above nor below.
  const Case cases[] = {
      {R"([["Yes"],["no"],["maybe"],[null]])", R"("values":["yes","NO"])", "Yes,no"},
      {R"([["Yes"],["no"],["maybe"],[null]])", R"("values":["yes","NO"],"blanks":true)", "Yes,no,"},
      {R"([[11],[9],["9x"]])", R"("custom":{"op":">","value":"10"})", "11,9x"},
      {R"([["Apple"],["apple"],["pear"]])", R"("custom":{"op":"=","value":"a*"})", "Apple,apple"},
      {R"([["Apple"],["apple"],["pear"]])", R"("custom":{"op":"<>","value":"a*"})", "pear"},
      {R"([["ab"],["Xb"],["abc"],["b"]])", R"("custom":{"op":"<>","value":"?b"})", "abc,b"},
      {R"([["xaby"],["xy"]])", R"("custom":{"op":"contains","value":"AB"})", "xaby"},
      {R"([["xaby"],["xy"]])", R"("custom":{"op":"!=","value":"AB"})", "xaby,xy"},
      {R"([["a"],[null],["b"]])", R"("custom":{"op":"<>","value":"a","op2":"<>"})", "b"},
      {R"([["a"],[null],["b"]])", R"("custom":{"op":"=","value":"a","op2":"=","and":false})", "a,"},
      {R"([[5],[9],[9],[7],[1]])", R"("top":{"count":3})", "9,9,7"},
      {R"([[5],[9],[9],[7],[1]])", R"("top":{"count":2})", "9,9"},
      {R"([[5],[9],[9],[7],[1]])", R"("top":{"count":1,"bottom":true})", "1"},
      {R"([[5],[9],[9],[7],[1],["t"]])", R"("top":{"count":0})", "9,9"},
      {R"([[5],[9],[9],[7],[1]])", R"("top":{"count":50})", "5,9,9,7,1"},
      {R"([[2],[4],[6],["t"]])", R"("aboveAverage":true)", "6"},
      {R"([[2],[4],[6],["t"]])", R"("aboveAverage":false)", "2"},
      {R"([[2],[4],[6]])", R"("aboveAverage":"yes")", "2,4,6"},  // no criterion
  };
  for (const Case& c : cases) EXPECT_EQ(filtered(c.values, c.criterion), c.visible) << c.values << " " << c.criterion;

  // 10 per cent of 25 numbers: the 3 largest and their ties.
  std::string many = "[";
  // The 24th number is written as 23, so the list ends in 22, 23, 23, 25 and both 23s pass
  // together.
  for (int i = 1; i <= 25; ++i) many += std::string(i > 1 ? "," : "") + "[" + std::to_string(i == 24 ? 23 : i) + "]";
  many += "]";
  EXPECT_EQ(filtered(many, R"("top":{"count":10,"percent":true})"), "23,23,25");
}

TEST_F(Filter, ValuesCompareShownTextAndValueText) {
  values("A1", R"j([["H"],[1.5],["=NA()"],[2]])j");
  prepare([](Workbook& wb) {
    // Styles are kept in the workbook's own store and the cell takes the result of `intern`. A2
    // then shows 1.50 while its value text stays 1.5.
    Style st;
    st.num_fmt = NumFmt("0.00");
    wb.sheet_mut(0)->set_style(1, 0, wb.styles.intern(st));
  });
  ASSERT_TRUE(run("data.filter", R"({"range":"A1:A4"})").starts_with("{"));
  ASSERT_TRUE(run("data.filterBy", R"({"column":"A","values":["1.50"]})").starts_with("{"));
  EXPECT_EQ(visible("A2:A4"), "1.5");
  // `1.5` meets the value text although the cell shows 1.50, and an error value is matched by its
  // text in either case.
  ASSERT_TRUE(run("data.filterBy", R"({"column":"A","values":["1.5","#n/a"]})").starts_with("{"));
  EXPECT_EQ(visible("A2:A4"), "1.5,#N/A");
}

TEST_F(Filter, HiddenRowsReapplyAndOff) {
  values("A1", R"([["H"],[1],[2],[3]])");
  prepare([](Workbook& wb) {
    wb.sheet_mut(0)->rows[2].hidden = true;   // A3, inside the range
    wb.sheet_mut(0)->rows[20].hidden = true;  // A21, outside it
  });
  ASSERT_TRUE(run("data.filter", R"({"range":"A1:A4"})").starts_with("{"));
  EXPECT_TRUE(sheet().is_row_hidden(2));  // turning it on changes no row
  // A3 was hidden by hand inside the range and is shown again because 2 passes. The count of 2 is
  // A2 plus A21: it takes in hidden rows outside the filter too.
  EXPECT_EQ(run("data.filterBy", R"({"column":"A","custom":{"op":">=","value":"2"}})"), R"({"hiddenRows":2})");
  EXPECT_EQ(visible("A2:A4"), "2,3");
  EXPECT_TRUE(sheet().is_row_hidden(20));

  // Row 2 is still hidden from its old value 1, so the new 5 is not seen, and the 0 in A3 is.
  values("A2", R"([[5],[0]])");
  EXPECT_EQ(visible("A2:A4"), "0,3");  // the filter does not follow edits by itself
  EXPECT_EQ(run("data.reapply"), "null");
  EXPECT_EQ(visible("A2:A4"), "5,3");

  // The one row still counted is A21, which turning the filter off does not show either.
  EXPECT_EQ(run("data.filterBy", R"({"column":"A"})"), R"({"hiddenRows":1})");  // no criterion: cleared
  EXPECT_EQ(run("data.filter"), R"({"filter":false})");
  EXPECT_FALSE(sheet().is_row_hidden(20));
  EXPECT_EQ(run("data.clearFilter"), "null");  // nothing to clear
}

TEST_F(Filter, TablesKeepTheirButtonsApart) {
  values("A1", R"([["Name","Qty"],["a",1],["b",2]])");
  prepare([](Workbook& wb) {
    Table t;
    t.id = 1;
    t.name = "T1";
    t.range = *RangeRef::parse("A1:B3");
    // The table already filters its first column, so the command below has to add a second
    // criterion and keep this one.
    t.filter = {{0, FilterCriterion(FilterCriterion::Values{{"a"}, false})}};
    wb.sheet_mut(0)->tables.push_back(t);
  });
  // The active cell lies in the table, which sends the filter commands to the table and not to the
  // sheet.
  doc().selection = Selection::at(1, 0);
  // A column of the table filters through the table's own filter; the sheet gets none.
  EXPECT_EQ(run("data.filterBy", R"({"column":"B","values":["1"]})"), R"({"hiddenRows":1})");
  ASSERT_EQ(sheet().tables[0].filter.size(), 2u);
  EXPECT_EQ(sheet().tables[0].filter[1].first, 1u);
  EXPECT_TRUE(sheet().is_row_hidden(2));
  EXPECT_FALSE(sheet().autofilter);
  EXPECT_EQ(run("data.filterBy", R"({"column":"C","values":["1"]})"),
            "error: invalid parameters for `data.filterBy`: column outside the filter range");
  // In a table the toggle takes away the button and the criteria, and replies with null instead of
  // a filter state.
  EXPECT_EQ(run("data.filter"), "null");
  EXPECT_FALSE(sheet().tables[0].filter_button);
  EXPECT_TRUE(sheet().tables[0].filter.empty());
  EXPECT_FALSE(sheet().autofilter);
}

// B2:B4 hold 1, 2, 3 under the header row of a filter over A1:B4 that hid row 3; B6 holds 10 in
// a row hidden by hand; D1:D4 hold SUBTOTAL(9) and SUBTOTAL(109) over B2:B4 and over B2:B6.
std::string legacy_filtered(const std::string& criterion) {
  namespace biff = test::biff;
  // Rows count from zero, so 2 and 5 below are sheet rows 3 and 6. Both get the same option: the
  // row record does not tell a row hidden by the filter from one hidden by hand.
  const auto row = [](std::uint16_t r, std::uint32_t options) {
    return biff::rec(0x0208, biff::u16(r) + biff::u16(0) + biff::u16(2) + biff::u16(300) + biff::u32(0) + biff::u32(options));
  };
  // Operands come before the function in these formulas: first the code, then the area, then the
  // call that takes both. `last` is a zero-based row, so 3 ends the area at B4 and 5 at B6.
  const auto subtotal = [](std::uint16_t r, std::uint16_t code, std::uint16_t last) {
    const std::string area = biff::u8(0x25) + biff::u16(1) + biff::u16(last) + biff::u16(1) + biff::u16(1);
    return biff::formula(r, 3, biff::u8(0x1E) + biff::u16(code) + area + biff::u8(0x22) + biff::u8(2) + biff::u16(344));
  };
  std::string body = row(2, 0x20) + row(5, 0x20);
  for (std::uint16_t r = 1; r <= 3; ++r) body += biff::number(r, 1, 15, r);
  body += biff::number(5, 1, 15, 10);
  body += subtotal(0, 9, 3) + subtotal(1, 109, 3) + subtotal(2, 9, 5) + subtotal(3, 109, 5);
  body += biff::rec(0x009D, biff::u16(2)) + criterion;
  // The filter's range is not in the sheet's records but in a name among the globals: rows 0 to 3
  // and columns 0 to 1, A1:B4.
  const std::string area = biff::u8(0x3B) + biff::u16(0) + biff::u16(0) + biff::u16(3) + biff::u16(0) + biff::u16(1);
  const std::string globals = biff::default_xfs() + biff::rec(0x01AE, biff::u16(1) + biff::u16(0x0401)) +
                              biff::rec(0x0017, biff::u16(1) + biff::u16(0) + biff::u16(0) + biff::u16(0)) +
                              biff::name_rec(0x21, std::string(1, '\x0D'), 1, area);
  return biff::file(biff::stream(globals, {{"Data", body}}));
}

// The same in an XLSX package, the filter's first column filtered by `criterion`; without one, no
// filter at all.
std::string xlsx_filtered(const std::string& criterion) {
  const auto n = [](const char* at, int v) { return std::string("<c r=\"") + at + "\"><v>" + std::to_string(v) + "</v></c>"; };
  // Formula cells are written without a stored result, so the values of D1:D4 have to be
  // calculated.
  const auto f = [](const char* at, const char* formula) { return std::string("<c r=\"") + at + "\"><f>" + formula + "</f></c>"; };
  // 45000 and 45001 lie within the 44986 to 45016 of the date criterion and 44000 does not, which
  // fits the hidden row 3. Row 6 is hidden too, but lies below the filter's range.
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>When</t></is></c>" + f("D1", "SUBTOTAL(9,B2:B4)") + "</row>" +
      "<row r=\"2\"><c r=\"A2\"><v>45000</v></c>" + n("B2", 1) + f("D2", "SUBTOTAL(109,B2:B4)") + "</row>" +
      "<row r=\"3\" hidden=\"1\"><c r=\"A3\"><v>44000</v></c>" + n("B3", 2) + f("D3", "SUBTOTAL(9,B2:B6)") + "</row>" +
      "<row r=\"4\"><c r=\"A4\"><v>45001</v></c>" + n("B4", 3) + f("D4", "SUBTOTAL(109,B2:B6)") + "</row>" +
      "<row r=\"6\" hidden=\"1\">" + n("B6", 10) + "</row>";
  test::Parts p = test::book("<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  const std::string filter =
      criterion.empty() ? "" : "<autoFilter ref=\"A1:B4\"><filterColumn colId=\"0\">" + criterion + "</filterColumn></autoFilter>";
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + rows + "</sheetData>" + filter + "</worksheet>");
  return test::zip_parts(p);
}

// SUBTOTAL's codes 1 to 11 leave out the rows a file's filter hid, whatever its criterion, and
// codes 101 to 111 every hidden row; a row hidden by hand outside the filter still counts for 9,
// whatever the filter's criterion. Reapplying a criterion computed nowhere here leaves the rows as
// the file hid them, and so does a save.
TEST_F(Filter, RowsAFileFilteredStayOutOfSubtotals) {
  namespace biff = test::biff;
  // An unused condition, ten bytes long like the one that states `<> 2`.
  const std::string none = biff::u8(0) + std::string(9, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool criterion_saved;  // whether an XLSX file can state the criterion
  };
  const Case cases[] = {
      {"moving dates.xlsx", xlsx_filtered("<dynamicFilter type=\"thisMonth\" val=\"44986\" maxVal=\"45016\"/>"), true},
      {"icons.xlsx", xlsx_filtered("<iconFilter iconSet=\"3Arrows\" iconId=\"1\"/>"), true},
      {"colour of no format.xlsx", xlsx_filtered("<colorFilter dxfId=\"7\"/>"), false},
      {"values.xls",
       legacy_filtered(biff::rec(0x009E, biff::u16(1) + biff::u16(0x05) + biff::u8(4) + biff::u8(5) + biff::f64(2) + none)),
       true},  // <> 2
      {"later record.xls", legacy_filtered(biff::rec(0x009E, biff::u16(0) + biff::u16(0) + none + none)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name, c.bytes);
    ASSERT_TRUE(sheet().autofilter);
    // The visible 1 and 3 make 4. Over B2:B6 code 9 adds the 10 of the row hidden by hand, giving
    // 14, while 109 leaves it out and stays at 4.
    EXPECT_EQ(engine_testing::block_values(sheet(), "D1:D4"), "4;4;14;4");
    EXPECT_EQ(run("data.reapply"), "null");
    // The comma at the end is the empty, visible B5; B6 stays hidden.
    EXPECT_EQ(visible("B2:B6"), "1,3,");
    EXPECT_EQ(run("formulas.evaluate", R"j({"formula":"=SUBTOTAL(9,B2:B6)"})j"), "14.0");
    if (!c.criterion_saved) continue;
    // The saved file is opened again, so both the hidden rows and the filter that explains them
    // must survive for the sums to come out the same.
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    open("saved.xlsx", *saved);
    EXPECT_EQ(engine_testing::block_values(sheet(), "D1:D4"), "4;4;14;4");
  }
  // Without a filter the same hidden row counts for 9 as any row hidden by hand.
  open("plain.xlsx", xlsx_filtered(""));
  // With no filter the 2 in row 3 counts for code 9: 1 + 2 + 3 = 6, and 16 with the 10. Code 109
  // still gives 4.
  EXPECT_EQ(engine_testing::block_values(sheet(), "D1:D4"), "6;4;16;4");
}

// A column whose button the file hides keeps it through the filter commands that leave the
// filter on: filtering, clearing and reapplying other columns, and the save after them; turning
// the filter off takes the buttons with it.
TEST_F(Filter, HiddenButtonsStayThroughFilterCommands) {
  values("A1", R"([["Item","Amount","Region"],["a",1,"E"],["b",12,"N"],["c",15,"E"]])");
  // Columns are offsets within A1:C4. The two entries differ in their flags because a file can
  // hide a button by either of two attributes, and both must come back as they were.
  const std::vector<FilterButton> hidden{{2, true, true}, {1, false, false}};
  prepare([&](Workbook& wb) {
    AutoFilter f{*RangeRef::parse("A1:C4"), {}};
    f.buttons = hidden;
    wb.sheet_mut(0)->autofilter = f;
  });
  struct Step {
    const char* command;
    const char* params;
  } steps[] = {
      {"data.filterBy", R"({"column":"A","values":["a","c"]})"},
      {"data.filterBy", R"({"column":"B","custom":{"op":">","value":"10"}})"},
      {"data.reapply", "{}"},
      {"data.clearFilter", "{}"},
  };
  // The steps build on each other: the reapply and the clear find the criteria of the first two.
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.command) + " " + step.params);
    // The second `run` is just for the failure message and is not evaluated when the check passes.
    ASSERT_FALSE(run(step.command, step.params).starts_with("error")) << run(step.command, step.params);
    ASSERT_TRUE(sheet().autofilter);
    EXPECT_EQ(sheet().autofilter->buttons, hidden);
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    auto pkg = Package::open(*saved);
    ASSERT_TRUE(pkg);
    auto part = pkg->read("xl/worksheets/sheet1.xml");
    // Two checks, as the read can fail and can also find no such part; the text is then two
    // dereferences away.
    ASSERT_TRUE(part && *part);
    const std::string text = **part;
    // The search expects the column number and the flag side by side, so it depends on the order
    // in which the writer puts the attributes.
    EXPECT_NE(text.find("colId=\"2\" hiddenButton=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("colId=\"1\" showButton=\"0\""), std::string::npos) << text;
  }
  // A column inserted inside the range moves the buttons with their columns; one deleted takes
  // its button along.
  ASSERT_FALSE(run("home.insertColumns", R"({"cols":"B:B"})").starts_with("error"));
  // A new column at B pushes offsets 1 and 2 to 2 and 3. Column D, deleted next, is offset 3, so
  // that entry goes and the other keeps its place.
  EXPECT_EQ(sheet().autofilter->buttons, (std::vector<FilterButton>{{3, true, true}, {2, false, false}}));
  ASSERT_FALSE(run("home.deleteColumns", R"({"cols":"D:D"})").starts_with("error"));
  EXPECT_EQ(sheet().autofilter->buttons, (std::vector<FilterButton>{{2, false, false}}));
  EXPECT_EQ(run("data.filter"), R"({"filter":false})");
  EXPECT_FALSE(sheet().autofilter);
  EXPECT_EQ(run("data.filter", R"({"range":"A1:C4"})"), R"({"filter":true,"range":"A1:C4"})");
  // A filter turned on again over the same range starts without the old button entries.
  EXPECT_TRUE(sheet().autofilter->buttons.empty());
}

// Dates picked by their parts: a group shows the dates that share its leading parts, in the
// workbook's date system; texts and empty cells are not dates.
TEST_F(Filter, DateGroupsShowTheirDates) {
  // 15 March 2024, its noon, 1 April 2024, 15 March 2023, a text and an empty cell.
  values("A1", R"([["When"],[45366],[45366.5],[45383],[45000],["2024"],[null]])");
  // Puts the criterion straight into the sheet and lets a reapply evaluate it. Each call sets a
  // whole new filter, so criteria do not add up from one call to the next.
  const auto filter_by = [&](FilterCriterion::Values v) {
    prepare([&](Workbook& wb) { wb.sheet_mut(0)->autofilter = AutoFilter{*RangeRef::parse("A1:A7"), {{0, std::move(v)}}}; });
    EXPECT_EQ(run("data.reapply"), "null");
    return visible("A2:A7");
  };
  // The three parts of the criterion are texts, blanks and date groups. Year and month alone take
  // in both the midnight and the noon value of 15 March.
  EXPECT_EQ(filter_by({{}, false, {{2024, 3}}}), "45366,45366.5");
  // Groups are alternatives: the first adds an hour and so leaves out midnight, the second takes
  // in the whole of 2023.
  EXPECT_EQ(filter_by({{}, false, {{2024, 3, 15, 12}, {2023}}}), "45366.5,45000");
  // The text 2024 passes by the text list and the empty cell by the blanks flag, not by the date
  // group.
  EXPECT_EQ(filter_by({{"2024"}, true, {{2024, 4, 1}}}), "45383,2024,");
  // A group with seven parts matches nothing, even though its first six fit the midnight value,
  // and an empty group does not match every date.
  EXPECT_EQ(filter_by({{}, false, {{2024, 3, 15, 0, 0, 0, 0}, {}}}), "");
  prepare([](Workbook& wb) { wb.date_system = DateSystem::D1904; });
  // The 1904 system puts the same numbers 1462 days later, so 45366 falls in March 2028 and 45000
  // in 2027.
  EXPECT_EQ(filter_by({{}, false, {{2028}}}), "45366,45366.5,45383");
}

TEST(FilterCustom, Conditions) {
  using cmd::data::custom_ok;
  // The first argument says whether the cell is a number, followed by the number and the text.
  // Spaces around the operand do not stop it from being read as 10.
  EXPECT_TRUE(custom_ok(true, 11, "11", ">", " 10 "));
  EXPECT_FALSE(custom_ok(true, 9, "9", ">", "10"));
  // The cell is no number, so the 0 plays no part and the texts are compared: 9 comes after 1.
  EXPECT_TRUE(custom_ok(false, 0, "9x", ">", "10"));
  EXPECT_TRUE(custom_ok(false, 0, "Apple", "=", "A*"));
  EXPECT_TRUE(custom_ok(false, 0, "Apple", "beginsWith", "AP"));
  EXPECT_TRUE(custom_ok(false, 0, "Apple", "endsWith", "LE"));
  EXPECT_TRUE(custom_ok(false, 0, "Apple", "notContains", "z"));
  // A tilde makes the star an ordinary character, so the pattern fits `a*b` and no longer `axb`.
  EXPECT_TRUE(custom_ok(false, 0, "a*b", "=", "a~*b"));
  EXPECT_FALSE(custom_ok(false, 0, "axb", "=", "a~*b"));
  EXPECT_TRUE(custom_ok(true, 0.5, "50%", "=", "50%"));  // the operand reads as the number 0.5
  EXPECT_TRUE(custom_ok(false, 0, "abc", "<=", "abc"));
  EXPECT_TRUE(custom_ok(false, 0, "ab", "<", "abc"));  // a text that ends first is smaller
}

TEST(DataRows, FixedOrder) {
  std::vector<std::string_view> ids;
  for (const CommandSpec& row : cmd::data::specs()) ids.push_back(row.id);
  const std::vector<std::string_view> want = {"data.sortAscending", "data.sortDescending", "data.sort", "data.filter",
                                              "data.filterBy",      "data.clearFilter",    "data.reapply",
                                              "data.removeDuplicates", "data.textToColumns", "data.validation",    "data.validate",       "data.circleInvalid",
                                              "data.group",         "data.ungroup",        "data.hideDetail",
                                              "data.showDetail",    "data.showLevels",     "data.subtotal",       "data.flashFill"};
  // Compares the whole sequence, so adding, removing or moving a row in the table means changing
  // this list too.
  EXPECT_EQ(ids, want);
  EXPECT_EQ(find_command("data.filter")->shortcut, "Ctrl+Shift+L");
  EXPECT_TRUE(find_command("data.filterBy")->menu.list().empty());
  EXPECT_EQ(find_command("data.sort")->label, "Sort…");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// A sort of a filtered list leaves visible exactly the rows the filter passes, by every route;
// without criteria, a row hidden by hand keeps its position.
TEST_F(Filter, SortingAFilteredListShowsTheRowsTheFilterPasses) {
  const std::string list = R"([["Region","Amount"],["East",5],["North",40],["South",12],["North",7],["East",30],["North",19]])";
  struct Case {
    const char* command;
    const char* params;
    const char* shown;  // regions, then amounts, of the visible rows
  } cases[] = {
      {"data.sort", R"({"range":"A1:B7","header":true,"keys":[{"column":"B"}]})", "North,North,North|7,19,40"},
      {"data.sort", R"({"range":"A1:B7","header":true,"keys":[{"column":"B","order":"desc"}]})", "North,North,North|40,19,7"},
      {"data.sortAscending", R"({"range":"A1:B7","column":"B"})", "North,North,North|7,19,40"},
      {"data.sortDescending", R"({"range":"A1:B7","column":"B"})", "North,North,North|40,19,7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    s = Session();
    s.new_workbook();
    values("A1", list);
    // The active cell is inside the list, so filtering with no filter set takes the region A1:B7.
    doc().selection = Selection::at(1, 1);
    ASSERT_TRUE(run("data.filterBy", R"({"column":"A","values":["North"]})").starts_with("{")) << run("edit.undo");
    const std::string sorted = run(c.command, c.params);
    ASSERT_TRUE(sorted.starts_with("{\"sorted\"")) << sorted;
    // North starts in rows 3, 5 and 7. With the six rows sorted descending it lands in 2, 4 and 6,
    // so hidden flags left in place would show East and South instead.
    EXPECT_EQ(visible("A2:A7") + "|" + visible("B2:B7"), c.shown);
  }
  // No criteria: the hidden flag stays on its row number.
  s = Session();
  s.new_workbook();
  values("A1", list);
  prepare([](Workbook& wb) {
    wb.sheet_mut(0)->autofilter = AutoFilter{*RangeRef::parse("A1:B7"), {}};
    wb.sheet_mut(0)->rows[2].hidden = true;
  });
  ASSERT_TRUE(run("data.sort", R"({"range":"A1:B7","header":true,"keys":[{"column":"B"}]})").starts_with("{"));
  // Row 3 was hidden while it held 40. After the sort it holds 7, which is now the missing amount,
  // and 40 is visible at the end.
  EXPECT_EQ(visible("B2:B7"), "5,12,19,30,40");
}

}  // namespace
}  // namespace quorvane
