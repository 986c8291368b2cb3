// Creating pivot tables, writing their reports into sheets, and describing them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "common/corpus.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"
#include "engine/edit/edit.h"
#include "engine/file/file_io.h"
#include "engine/pivot/write.h"
#include "pivot_cmd_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using pivot_cmd_test::PivotSession;
using pivot_cmd_test::report_text;
using pivot_cmd_test::setup_block;
using pivot_cmd_test::setup_pivot;

// With no other pivot table in the workbook, the new one gets id 1 and the name PivotTable1. Its
// sheet, its report and the change of selection form one undo step.
TEST(PivotCreate, ANewSheetBeforeTheActiveOneHoldsTheReportAndUndoTakesItAway) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  // Counted before the command so that the later check can show that the new sheet adds exactly
  // one entry to the saved selections.
  const std::size_t saved = t.s.documents[0].sheet_selections.size();
  EXPECT_EQ(t.out("insert.pivotTable", setup_pivot),
            R"({"anchor":"A3","fields":["Region","Year","Sales"],"id":1,"name":"PivotTable1","range":"A3:D7",)"
            R"("sheet":"Sheet2","source":"Sheet1!$A$1:$C$5"})");
  ASSERT_EQ(t.wb().sheets.size(), 2u);
  EXPECT_EQ(t.wb().sheet(0).name, "Sheet2");  // before the sheet that was active
  EXPECT_EQ(t.wb().active_sheet, 0u);
  // Rows and columns count from zero here, so row 2 and column 0 are A3, the report's anchor.
  EXPECT_EQ(t.s.documents[0].selection, Selection::at(CellRef{2, 0}));
  EXPECT_EQ(t.s.documents[0].sheet_selections.size(), saved + 1);
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
  EXPECT_EQ(t.out("edit.undo"), R"({"undone":"PivotTable"})");
  EXPECT_EQ(t.wb().sheets.size(), 1u);
  EXPECT_EQ(t.out("pivot.list"), "[]");
}

// The three inserts build on one another in a single session, so the names given to the earlier
// pivot tables matter for the later ones.
TEST(PivotCreate, DestinationsNamesFieldEntriesAndGrouping) {
  PivotSession t;
  t.ok("range.setValues",
       R"({"range":"A1:C4","values":[["Region","Date","Sales"],["East",44941,1],["West",45294,2],["East",45200,4]]})");
  t.ok("home.insertSheet", R"({"name":"Out"})");
  // A block on a named sheet anchors at its top-left cell.
  Json first = t.ok("insert.pivotTable",
                    R"({"source":"Sheet1!A1:C4","destination":"Out!C5:D9","rows":"Region","values":[{"field":"Sales","func":"max","name":"Top"}]})");
  // The destination block C5:D9 has five rows, but the report takes only the four it needs: a
  // header, East, West and the grand total. The size of the block plays no part.
  EXPECT_EQ(first.get("range")->dump(), R"("C5:D8")");
  // East has sales of 1 and 4, so the maximum is 4 where the default sum would give 5. The entry's
  // own name, Top, becomes the column header.
  EXPECT_EQ(t.csv("Out", "C5:D6"), "Row Labels,Top / East,4");
  // "new" in capitals with blanks around it makes a sheet; a requested name is trimmed.
  Json dated = t.ok("insert.pivotTable",
                    R"({"source":"Sheet1!A1:C4","destination":"  NEW ","name":" Dates ","rows":[{"field":"Date","group":"quarters"}],"values":["Sales"]})");
  EXPECT_EQ(dated.get("name")->dump(), R"("Dates")");
  // The serials 44941, 45294 and 45200 are 15 January 2023, 3 January 2024 and 1 October 2023.
  // Quarters are grouped across years, so Qtr1 adds 1 and 2 to give 3, and Qtr4 holds the 4.
  EXPECT_EQ(t.csv(*dated.get("sheet")->as_string(), "A4:B5"), "Qtr1,3 / Qtr4,4");
  // The same grouping on filters changes nothing; an object as `rows` places nothing.
  Json third = t.ok("insert.pivotTable",
                    R"({"source":"Sheet1!A1:C4","rows":{"field":"Region"},"filters":[{"field":"Date","group":"years"}],"values":["Sales"]})");
  // Two pivot tables exist by now, but the one called Dates uses up no number, so the next default
  // name is PivotTable2 and not PivotTable3.
  EXPECT_EQ(third.get("name")->dump(), R"("PivotTable2")");
  const PivotTable& p = t.pivot(*third.get("sheet")->as_string());
  EXPECT_TRUE(p.rows.empty());
  ASSERT_EQ(p.filters.size(), 1u);
  // The filter stays on the plain source column. The unused grouping is dropped without an error,
  // and so is the object passed as `rows`.
  EXPECT_EQ(p.filters[0].source_col, "Date");
}

TEST(PivotCreate, RefusalsAreWordedForTheCaller) {
  struct Case {
    std::string_view id, params, message;
  };
  // A `pivot` value that matches nothing is an invalid parameter, while leaving `pivot` out with
  // no pivot table to fall back on makes the command unavailable. The messages for pivot.fields
  // name the command as `pivot`, not by its full id. The texts are compared whole, so a change of
  // wording has to be made here too.
  const Case cases[] = {
      {"insert.pivotTable", R"({"source":"A1:C5","destination":"Nope!H3"})", "invalid parameters for `insert.pivotTable`: no sheet named `Nope`"},
      {"insert.pivotTable", R"({"source":"A1:C5","destination":"zz"})", "invalid parameters for `insert.pivotTable`: not a cell: `zz`"},
      {"insert.pivotTable", R"({"source":"A1:C5","rows":[{"x":1}]})", "invalid parameters for `insert.pivotTable`: a field object needs `field`"},
      {"insert.pivotTable", R"({"source":"A1:C5","rows":[3]})", "invalid parameters for `insert.pivotTable`: fields are names or {field, func?, name?}"},
      {"insert.pivotTable", R"({"source":"A1:C5","rows":["Nope"]})", "invalid parameters for `insert.pivotTable`: no field `Nope` in the source data"},
      {"pivot.fields", R"({"pivot":true})", "invalid parameters for `pivot`: no PivotTable `true`"},
      {"pivot.fields", R"({"pivot":1.5})", "invalid parameters for `pivot`: no PivotTable `1.5`"},
      {"pivot.fields", "{}", "command `pivot` is not available right now: select a cell in a PivotTable (or pass `pivot`)"},
      {"table.summarizePivot", "{}", "command `table.summarizePivot` is not available right now: select a cell in a table"},
      {"table.summarizePivot", R"({"table":"Nope"})", "command `table.summarizePivot` is not available right now: select a cell in a table"},
      {"insert.pivotTable", R"({"source":"H20"})",
       "The PivotTable field name is not valid. To create a PivotTable, you must use data that is organized as a list "
       "with labeled columns."},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh session, so nothing a command leaves behind can change the answer to
    // the next one.
    PivotSession t;
    t.ok("range.setValues", setup_block);
    EXPECT_EQ(t.out(c.id, c.params), "error: " + std::string(c.message)) << c.params;
  }
  // One selected empty cell as the source, and a name taken in another letter case.
  PivotSession t;
  t.ok("range.setValues", setup_block);
  // H20 touches no data, so there is no block to grow the selection into. The same cell passed as
  // `source` gets further and fails on its missing labels instead, as the last case above shows.
  t.ok("selection.set", R"({"range":"H20"})");
  EXPECT_EQ(t.out("insert.pivotTable"),
            "error: The reference isn't valid. Select a cell in a range with labeled columns, or pass `source`.");
  t.ok("insert.pivotTable", setup_pivot);
  EXPECT_EQ(t.out("insert.pivotTable", R"({"source":"Sheet1!A1:C5","name":"pivottable1"})"),
            "error: A PivotTable with that name already exists.");
  // The two sheets are Sheet1 and the one made by the successful insert, so the refused commands
  // added none.
  EXPECT_EQ(t.wb().sheets.size(), 2u);
}

TEST(PivotCreate, DataInTheWayIsRefusedUnlessReplacedAndAnOldReportNeverIs) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  // A report at E1 with two regions fills E1:F4: the header in row 1, East in row 2, West in row 3
  // and the total in row 4. The x in E3 is therefore in its way.
  t.ok("cell.set", R"({"cell":"E3","input":"x"})");
  const std::string_view at_e1 = R"({"source":"A1:C5","destination":"Sheet1!E1","rows":["Region"],"values":["Sales"]})";
  EXPECT_EQ(t.out("insert.pivotTable", at_e1),
            "error: There's already data in Sheet1!E3. Do you want to replace it? (Run again with replace: true to "
            "overwrite.)");
  t.ok("insert.pivotTable",
       R"({"source":"A1:C5","destination":"Sheet1!E1","rows":["Region"],"values":["Sales"],"replace":true})");
  EXPECT_EQ(t.csv("Sheet1", "E3"), "West");
  // Its own cells need no replace; a formula whose value is empty outside them is data.
  t.ok("pivot.refresh");
  t.ok("cell.set", R"({"cell":"E6","input":"=\"\""})");
  // With Year under Region the report runs: header in E1, East in E2, its two years in E3 and E4,
  // West in E5, and West's first year in E6. That is where the formula stands.
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Year","area":"rows"})"),  // the report would grow over E6
            "error: There's already data in Sheet1!E6. Do you want to replace it? (Run again with replace: true to "
            "overwrite.)");
  // Later changes to a pivot table take `replace` just as the insert does, and consent given at
  // the insert does not carry over to them.
  t.ok("pivot.addField", R"({"field":"Year","area":"rows","replace":true})");
  EXPECT_EQ(t.csv("Sheet1", "E6"), "2023");
}

// A pivot write recalculates everything, yet covering part of an array formula is refused.
TEST(PivotCreate, ReplacingPartOfAnArrayIsRefused) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  t.ok("selection.set", R"({"range":"D3:F3"})");
  t.ok("cell.set", R"({"cell":"D3","input":"={1,2,3}","array":true})");
  // The report would take E1:F4 and so cover E3:F3 but not D3, which would split the array.
  // `replace` gives consent to overwrite data, not to break an array.
  EXPECT_EQ(t.out("insert.pivotTable",
                  R"({"source":"A1:C5","destination":"Sheet1!E1","rows":["Region"],"values":["Sales"],"replace":true})"),
            "error: You can't change part of an array.");
  // The refusal must leave nothing half done: no pivot table is recorded on the sheet, and the
  // array keeps all its values.
  EXPECT_TRUE(t.sheet("Sheet1").pivots.empty());
  EXPECT_EQ(t.csv("Sheet1", "D3:F3"), "1,2,3");
}


// Two page filters take rows above the anchor (header_row 3); with the anchor too high the
// report starts at the anchor instead.
TEST(PivotWrite, PageFiltersStandAboveTheAnchorWhenThereIsRoom) {
  // Two filters need two rows and a blank one above the header. From F6 they go up to F3, the
  // header stays in F6 and the total ends in F9. F2 has only one row above it, so the filters
  // start at F2 itself, which pushes the header down to F5 and the total to F8.
  for (const auto& [dest, range, header] : {std::tuple{"Sheet1!F6", "F3:G9", "F6"}, std::tuple{"Sheet1!F2", "F2:G8", "F5"}}) {
    PivotSession t;
    t.ok("range.setValues", setup_block);
    Json r = t.ok("insert.pivotTable", std::string(R"({"source":"A1:C5","rows":["Region"],"filters":["Year","Sales"],"values":["Sales"],"destination":")") + dest + R"("})");
    EXPECT_EQ(*r.get("range")->as_string(), range);
    EXPECT_EQ(t.csv("Sheet1", header), "Row Labels");
  }
}

TEST(PivotWrite, AReportEndingAtTheLastColumnFitsAndOneMoreDoesNot) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  const std::string rows = R"(,"rows":["Region"],"values":["Sales"]})";
  // The report is two columns wide and four rows high. XFD is the last column of a sheet, so
  // starting at XFC just fits.
  EXPECT_EQ(t.out("insert.pivotTable", R"({"source":"A1:C5","destination":"Sheet1!XFC10")" + rows),
            R"({"anchor":"XFC10","fields":["Region","Year","Sales"],"id":1,"name":"PivotTable1","range":"XFC10:XFD13","sheet":"Sheet1","source":"Sheet1!$A$1:$C$5"})");
  // Starting at XFD leaves no column for the values.
  EXPECT_EQ(t.out("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!XFD20")" + rows),
            "error: The PivotTable report will not fit on the sheet. Choose a different location.");
  // The same limit holds downwards: four rows from 1048574 would end at 1048577, one past the last
  // row, 1048576.
  EXPECT_EQ(t.out("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!A1048574")" + rows),
            "error: The PivotTable report will not fit on the sheet. Choose a different location.");
}

// Overlaps, protection, the source, tables and data are refused in that order, and a refused
// write leaves the workbook as it was.
TEST(PivotWrite, RefusalsComeInTheirOrder) {
  // Every obstacle is in place from the start and they are taken away one at a time, so each
  // attempt meets the first one left and shows which check comes first.
  PivotSession t;
  t.ok("range.setValues", setup_block);
  t.ok("home.insertSheet", R"({"name":"Data"})");
  // The text is inserted just after the opening brace, so the same block also goes to the sheet
  // Data, which later serves as a source that the report cannot overlap.
  t.ok("range.setValues", std::string(setup_block).replace(1, 0, R"("sheet":"Data",)"));
  // The obstacles are written straight into the workbook instead of through commands. The report
  // will take B4:E8, so the pivot table at C7 and the table at D6:D7 both lie inside it.
  t.change([](Workbook& wb) {
    Sheet& sh = *wb.sheet_mut(*wb.sheet_index("Sheet1"));
    PivotTable other;
    other.name = "Other";
    other.last_range = *RangeRef::parse("C7");
    sh.pivots.push_back(other);
    sh.protection = SheetProtection{};
    Table table;
    table.name = "T";
    table.range = *RangeRef::parse("D6:D7");
    sh.tables.push_back(table);
  });
  // The protected sheet is refused by the command's needs, before anything is read.
  const char* messages[] = {
      "The cell or chart you're trying to change is on a protected sheet.",
      "A PivotTable report cannot overlap another PivotTable report.",
      "The PivotTable report can't overlap its source data. Choose a different location.",
      "A PivotTable report cannot overlap a table.",
      "There's already data in Sheet1!B4. Do you want to replace it? (Run again with replace: true to overwrite.)",
  };
  // Step 0 meets the protection, step 1 the other pivot table, step 2 the source, step 3 the table
  // and step 4 the plain data. The messages above must stay in this order.
  for (int step = 0; step < 5; ++step) {
    // The source A1:C5 on Sheet1 shares B4:C5 with the report, which is what step 2 is refused
    // for. From step 3 on the source is on Data, so that obstacle goes without a change to the
    // workbook.
    const std::string source = step <= 2 ? "Sheet1!A1:C5" : "Data!A1:C5";
    const std::string place = R"({"source":")" + source +
                              R"(","destination":"Sheet1!B4","rows":["Region"],"columns":["Year"],"values":["Sales"]})";
    // Taken anew for each attempt, because the end of the loop body changes the workbook between
    // attempts.
    const auto before = t.s.documents[0].wb;
    EXPECT_EQ(t.out("insert.pivotTable", place), "error: " + std::string(messages[step]));
    EXPECT_EQ(t.s.documents[0].wb, before);
    t.change([&](Workbook& wb) {
      Sheet& sh = *wb.sheet_mut(*wb.sheet_index("Sheet1"));
      if (step == 0) sh.protection.reset();
      if (step == 1) sh.pivots.clear();
      if (step == 3) sh.tables.clear();
    });
  }
  // Only the old data in B4:C5 is left, and `replace` is enough for that. A column field gives two
  // header rows, so with two regions and a total the report is five rows high, and the labels, two
  // years and a total make four columns.
  EXPECT_EQ(t.ok("insert.pivotTable", R"({"source":"Data!A1:C5","destination":"Sheet1!B4","rows":["Region"],"columns":["Year"],"values":["Sales"],"replace":true})")
                .get("range")->dump(),
            R"("B4:E8")");
}

TEST(PivotWrite, AShrinkingReportLeavesNoStaleCells) {
  PivotSession t;
  t.with_pivot();
  // Without Year one header row and two value columns disappear, so the report shrinks from A3:D7
  // to A3:B6. Row 7 and columns C and D must be emptied as part of the same write.
  t.ok("pivot.removeField", R"({"field":"Year"})");
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), "Row Labels,Sum of Sales,, / East,15,, / West,27,, / Grand Total,42,, / ,,,");
  EXPECT_EQ(t.pivot().last_range, RangeRef::parse("A3:B6"));
  // Blank text in the output above could also come from cells that still exist, so this checks
  // that no cell is stored there at all.
  EXPECT_TRUE(t.sheet("Sheet2").cells.iter_range(*RangeRef::parse("C3:D7")).empty());
}

TEST(PivotWrite, StyleNamesGiveTheirLook) {
  using pivot::look;
  using pivot::PivotLook;
  auto th = [](int i, int tint) { return Color::theme(static_cast<std::uint8_t>(i), static_cast<std::int16_t>(tint)); };
  // The number picks the theme color and the choice repeats: 2, 9 and 16 all give theme 4, while
  // 10 gives theme 5. A missing number acts like 2, and 0 acts like 1. Letter case counts, so the
  // name in small letters gets the same look as the unknown Foo, which is that of
  // PivotStyleLight16.
  const std::pair<std::string_view, PivotLook> cases[] = {
      {"PivotStyleLight16", {th(4, 800), Color::auto_(), th(4, 400), th(4, 800)}},
      {"PivotStyleMedium9", {th(4, 0), th(0, 0), th(4, 0), th(4, 800)}},
      {"PivotStyleDark1", {th(1, 0), th(0, 0), th(1, 0), th(1, 600)}},
      {"PivotStyleLight1", {th(1, 800), Color::auto_(), th(1, 400), th(1, 800)}},
      {"PivotStyleMedium2", {th(4, 0), th(0, 0), th(4, 0), th(4, 800)}},
      {"Medium", {th(4, 0), th(0, 0), th(4, 0), th(4, 800)}},
      {"PivotStyleMedium", {th(4, 0), th(0, 0), th(4, 0), th(4, 800)}},
      {"Foo", {th(4, 800), Color::auto_(), th(4, 400), th(4, 800)}},
      {"PivotStyleLight0", {th(1, 800), Color::auto_(), th(1, 400), th(1, 800)}},
      {"PivotStyleLight+10", {th(5, 800), Color::auto_(), th(5, 400), th(5, 800)}},
      {"pivotstylemedium9", {th(4, 800), Color::auto_(), th(4, 400), th(4, 800)}},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(look(name), want) << name;
}

TEST(PivotWrite, CellsCarryTheirRowsStyles) {
  PivotSession t;
  t.with_pivot();
  t.ok("pivot.style", R"({"style":"PivotStyleMedium9"})");
  // These references are taken after the last command, so they show the report in its final style.
  const Workbook& wb = t.wb();
  const Sheet& sh = t.sheet("Sheet2");
  // A cell holds only a key into the workbook's style table, so the style has to be looked up
  // there. The cell is dereferenced unchecked and must exist.
  auto style = [&](std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return wb.styles.get(sh.cell(c.row, c.col)->style);
  };
  // In A3:D7 rows 3 and 4 are headers, rows 5 and 6 are regions and row 7 is the total.
  // PivotStyleMedium9 gives the header theme 4 as fill and theme 0 as font color, as in the table
  // of looks above.
  const Style header = style("B4");  // the last header row
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.fill.fg(), Color::theme(4, 0));
  EXPECT_EQ(header.font.color, Color::theme(0, 0));
  EXPECT_EQ(header.borders.bottom, (BorderLine{BorderStyle::Thin, Color::theme(4, 0)}));
  // The line under the header belongs to its last row only, so the first header row has none.
  EXPECT_EQ(style("A3").borders.bottom.style, BorderStyle::None);
  EXPECT_EQ(style("A5").align.h, HAlign::Left);  // a row label
  EXPECT_FALSE(style("B5").font.bold);
  EXPECT_EQ(style("B5").align.h, HAlign::General);
  const Style total = style("A7");
  EXPECT_TRUE(total.font.bold);
  EXPECT_EQ(total.align.h, HAlign::Left);
  EXPECT_EQ(total.borders.top, (BorderLine{BorderStyle::Thin, Color::theme(4, 0)}));
  EXPECT_EQ(style("D7").align.h, HAlign::General);  // a total's number keeps the default alignment
}

TEST(PivotWrite, ColumnsWidenUpToTheCapAndNeverNarrow) {
  PivotSession t;
  t.ok("range.setValues", R"({"range":"A1:B3","values":[["Name","Sales"],["x",1],["y",2]]})");
  // Two hundred wide letters need far more room than the cap allows, so column E must end up
  // exactly at the cap.
  const std::string wide(200, 'W');
  t.ok("cell.set", R"({"cell":"A2","input":")" + wide + R"("})");
  t.change([](Workbook& wb) {
    // Column keys count from zero, so 4 is E, 5 is F and 6 is G.
    Sheet& sh = *wb.sheet_mut(0);
    sh.cols[5].size = 500.0f;  // F, set wide by hand
    sh.cols[6].hidden = true;  // G
    sh.cols[6].size = 3.0f;
  });
  t.ok("insert.pivotTable", R"({"source":"A1:B3","destination":"Sheet1!E10","rows":["Name"],"values":["Sales"]})");
  const Sheet& sh = t.sheet("Sheet1");
  EXPECT_EQ(sh.cols.at(4).size, 320.0f);
  // F is already wider than the cap of 320. The cap limits how far a column is widened and does
  // not pull a wider one back.
  EXPECT_EQ(sh.cols.at(5).size, 500.0f);
  // The two names and a grand total now stand side by side, so the report reaches the hidden
  // column G. That column must be neither shown nor widened.
  t.ok("pivot.moveField", R"({"field":"Name","from":"rows","to":"columns"})");
  // The sheet is fetched again because the command in between may have put a new one in place of
  // the old.
  const Sheet& after = t.sheet("Sheet1");
  EXPECT_TRUE(after.cols.at(6).hidden);
  EXPECT_EQ(after.cols.at(6).size, 3.0f);
  EXPECT_EQ(after.cols.at(4).size, 320.0f);  // the report moved away; the width stays
}

TEST(PivotWrite, ChartReferencesJoinConsecutiveRows) {
  const std::uint32_t rows[] = {5, 6, 7, 9};
  // The rows and the column are offsets from the anchor, here row 2 and column 0, all counted from
  // zero. Offset 5 becomes 2 + 5 + 1 = row 8, so 5, 6 and 7 join to rows 8 to 10. Offset 9 stands
  // alone as row 12, and two areas need the parentheses.
  EXPECT_EQ(pivot::rows_ref("Sheet1", 2, 0, 2, rows), "(Sheet1!$C$8:$C$10,Sheet1!$C$12)");
  EXPECT_EQ(pivot::rows_ref("My Data", 0, 1, 0, std::span(rows, 3)), "'My Data'!$B$6:$B$8");
  EXPECT_EQ(pivot::rows_ref("S", 0, 0, 0, std::span(rows, 1)), "S!$A$6");
  // No rows means no reference, not an empty text. The same goes for an anchor so large that
  // adding the offset would overflow.
  EXPECT_EQ(pivot::rows_ref("S", 0, 0, 0, {}), std::nullopt);
  EXPECT_EQ(pivot::rows_ref("S", 0xFFFFFFFFu, 0, 0, rows), std::nullopt);
  // The sheet and pivot table names are compared without regard to letter case and after the
  // quotes are removed. A text that holds only the sheet name links to nothing.
  EXPECT_TRUE(pivot::links_to("'sheet2'!PIVOTTABLE1", "Sheet2", "PivotTable1"));
  EXPECT_FALSE(pivot::links_to("Sheet2", "Sheet2", "PivotTable1"));
  pivot::Output out;
  out.data_rows = {2, 3};
  out.label_col = 0;
  out.captions = {{1, "Say \"hi\""}};
  const auto series = pivot::chart_series("Sheet2", 2, 0, out);
  ASSERT_EQ(series.size(), 1u);
  // The caption becomes a quoted text literal, so each quote inside it is doubled.
  EXPECT_EQ(series[0].name, "\"Say \"\"hi\"\"\"");
  // With the anchor in row 2, data rows 2 and 3 become sheet rows 5 and 6. The categories come
  // from the label column A and the values from caption column 1, which is B.
  EXPECT_EQ(series[0].categories, "Sheet2!$A$5:$A$6");
  EXPECT_EQ(series[0].values, "Sheet2!$B$5:$B$6");
}

TEST(PivotFind, PivotTablesAreFoundByNameIdOrActiveCell) {
  PivotSession t;
  t.with_pivot();
  t.ok("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!H1","rows":["Year"],"values":["Sales"],"name":"Second"})");
  // A text is matched as a name without regard to letter case, and a number is matched as an id.
  EXPECT_EQ(t.ok("pivot.fields", R"({"pivot":"SECOND"})").get("name")->dump(), R"("Second")");
  EXPECT_EQ(t.ok("pivot.fields", R"({"pivot":1})").get("name")->dump(), R"("PivotTable1")");
  // An explicit null counts as leaving `pivot` out, so the choice falls to the active sheet. The
  // insert into Sheet1 has made that sheet active.
  EXPECT_EQ(t.ok("pivot.fields", R"({"pivot":null})").get("name")->dump(), R"("Second")");  // the active sheet's only one
  EXPECT_EQ(t.out("pivot.fields", R"({"pivot":-1})"), "error: invalid parameters for `pivot`: no PivotTable `-1`");
  // Unlike the name given to insert.pivotTable, a name used for lookup is not trimmed.
  EXPECT_EQ(t.out("pivot.fields", R"({"pivot":" second"})"), "error: invalid parameters for `pivot`: no PivotTable ` second`");
  // Outside every report, the last pivot table of the active sheet; inside one, that one.
  t.change([](Workbook& wb) {
    // This one is given no report range, so no cell can lie inside it. Being added last, it is
    // what the fallback finds from Z99.
    PivotTable never;
    never.name = "Never";
    wb.sheet_mut(*wb.sheet_index("Sheet1"))->pivots.push_back(never);
  });
  t.ok("selection.set", R"({"range":"Z99"})");
  EXPECT_EQ(t.ok("pivot.fields").get("name")->dump(), R"("Never")");
  // The report Second covers H1:I4: a header, two years and a total. I2 is inside it, which wins
  // over the later entry in the list.
  t.ok("selection.set", R"({"range":"I2"})");
  EXPECT_EQ(t.ok("pivot.fields").get("name")->dump(), R"("Second")");
}

TEST(PivotFind, SourceTextsAreQualified) {
  PivotSession t;
  t.ok("sheet.rename", R"({"name":"My Data"})");
  t.ok("range.setValues", setup_block);
  t.ok("insert.table", R"({"range":"E1:F3"})");
  struct Case {
    std::string_view params, source;
  };
  // Blanks and a leading equals sign are dropped, and a reference without a sheet gets the active
  // one, quoted because of the space. A single cell that is passed in stays one cell. `range` is
  // accepted in place of `source`, and a text that already names a sheet passes through even
  // though no sheet Other exists.
  const Case cases[] = {
      {R"({"source":" =A1:E200 "})", "'My Data'!$A$1:$E$200"},
      {R"({"source":"B2"})", "'My Data'!$B$2:$B$2"},
      {R"({"range":"Other!A1:B2"})", "Other!A1:B2"},
      {R"({"source":"Table1"})", "Table1"},
  };
  // The parameters are read through the command's own specification, so the test uses the same
  // names and forms as a real call.
  const CommandSpec& spec = *find_command("insert.pivotTable");
  for (const Case& c : cases) {
    const Json given = *parse_json(c.params);
    auto p = read_params(t.s, spec, given);
    ASSERT_TRUE(p) << c.params;
    auto got = cmd::pivot::source_param(t.s, p->text("source"));
    ASSERT_TRUE(got) << c.params;
    EXPECT_EQ(*got, c.source) << c.params;
  }
  // A source of blanks counts as none given, so the answer depends on the selection alone.
  auto from = [&](std::string_view range) {
    t.ok("selection.set", std::string(R"({"range":")") + std::string(range) + R"("})");
    auto r = cmd::pivot::source_param(t.s, "   ");
    return r ? *r : std::string("error");
  };
  EXPECT_EQ(from("F2"), "Table1");  // in a table, even with a block selected around it
  // A single cell grows to the block of data around it. The empty column D stops it before the
  // table in E1:F3.
  EXPECT_EQ(from("B2"), "'My Data'!$A$1:$C$5");
  // A larger selection is cut down to the cells in use, which end at column F and row 5.
  EXPECT_EQ(from("A1:Z9"), "'My Data'!$A$1:$F$5");
  // A selected block without any data has nothing to be cut down to and is kept as it is, while
  // one empty cell is refused.
  EXPECT_EQ(from("K20:L30"), "'My Data'!$K$20:$L$30");
  EXPECT_EQ(from("K20"), "error");
}

TEST(PivotDescribe, FieldsListsTheSourceAndSurvivesALostSource) {
  PivotSession t;
  t.ok("range.setValues", R"({"range":"A1:D4","values":[["Region","Sales","Date","Empty"],["East",1,44941,null],["West",2,44942,null],["East",3,44943,"x"]]})");
  // The column keeps its header but loses its only value, so it remains a field whose one sample
  // is (blank).
  t.ok("range.setValues", R"({"range":"D2:D4","values":[[null],[null],[null]]})");
  // The cells hold plain serial numbers, and it is their format that marks the field as a date and
  // gives the samples their form.
  t.ok("home.numberFormat", R"({"range":"C2:C4","format":"Short Date"})");
  t.ok("insert.pivotTable", R"({"source":"A1:D4","rows":["Region"],"values":["Sales","Region"],"filters":["Date"]})");
  t.ok("pivot.filter", R"({"field":"Region","selected":["East"]})");
  // With `values` false the calculated field is defined but not placed, so its list of areas is
  // empty. Its formula is listed with an equals sign although none was given.
  t.ok("pivot.calculatedField", R"({"name":"Twice","formula":"Sales*2","values":false})");
  Json f = t.ok("pivot.fields");
  EXPECT_EQ(f.get("records")->dump(), "3");
  EXPECT_EQ(f.get("fields")->dump(),
            R"([{"areas":["rows","values"],"date":false,"name":"Region","numeric":false,"samples":["East","West"]},)"
            R"({"areas":["values"],"date":false,"name":"Sales","numeric":true,"samples":["1","2","3"]},)"
            R"({"areas":["filters"],"date":true,"name":"Date","numeric":true,"samples":["1/15/2023","1/16/2023","1/17/2023"]},)"
            R"x({"areas":[],"date":false,"name":"Empty","numeric":false,"samples":["(blank)"]},)x"
            R"({"areas":[],"calculated":true,"date":false,"formula":"=Sales*2","name":"Twice","numeric":true,"samples":[]}])");
  // `report` tells a page filter from a filter on a row or column field. A null selection means
  // nothing was picked, which is not the same as an empty list.
  EXPECT_EQ(f.get("filters")->dump(),
            R"([{"field":"Date","report":true,"selected":null},{"field":"Region","report":false,"selected":["East"]}])");
  // The pivot table is on a sheet of its own, so it outlives the sheet with its source.
  t.ok("home.deleteSheet", R"({"sheet":"Sheet1"})");
  Json lost = t.ok("pivot.fields");
  EXPECT_EQ(lost.get("records"), nullptr);
  EXPECT_EQ(lost.get("error")->dump(), R"("The reference isn't valid.")");
  // The four source fields are gone. The calculated field is kept in the pivot table's own
  // definition and can still be listed.
  EXPECT_EQ(lost.get("fields")->as_array()->size(), 1u);
}

TEST(PivotDescribe, ListDescribesEveryPivotTable) {
  PivotSession t;
  EXPECT_EQ(t.out("pivot.list"), "[]");
  t.with_pivot();
  // The mode is given as off but listed as none.
  t.ok("pivot.subtotals", R"({"mode":"off"})");
  EXPECT_EQ(t.out("pivot.list"),
            R"([{"anchor":"A3","calculatedFields":[],"columns":[{"collapsed":[],"field":"Year","group":"none","sort":"asc"}],)"
            R"("filters":[],"grandTotalsCols":true,"grandTotalsRows":true,"id":1,"layout":"compact","name":"PivotTable1",)"
            R"("range":"A3:D7","rows":[{"collapsed":[],"field":"Region","group":"none","sort":"asc"}],"sheet":"Sheet2",)"
            R"("showHeaders":true,"source":"Sheet1!$A$1:$C$5","style":"PivotStyleLight16","subtotals":"none",)"
            R"("values":[{"field":"Sales","func":"sum","name":"Sum of Sales","numberFormat":null,"showAs":"normal"}]}])");
  // A field list counts its first 512 entries; a name alone is a list of one.
  const CommandSpec& spec = *find_command("insert.pivotTable");
  // The value 9999 stands for parameters that could not be read, so such a failure cannot pass for
  // a real count.
  auto entries = [&](std::string_view params) {
    const Json given = *parse_json(params);
    auto p = read_params(t.s, spec, given);
    return p ? cmd::pivot::field_entries(p->records("rows")).size() : std::size_t{9999};
  };
  JsonArray six_hundred;
  // Bare numbers are not valid fields, yet they are counted here. The limit applies to the entries
  // as given, before their form is judged.
  for (int i = 0; i < 600; ++i) six_hundred.emplace_back(i);
  EXPECT_EQ(entries(Json(JsonObject{{"rows", Json(std::move(six_hundred))}}).dump()), 512u);
  EXPECT_EQ(entries(R"({"rows":"Region"})"), 1u);
  EXPECT_EQ(entries(R"({"rows":3})"), 0u);
  EXPECT_EQ(entries("{}"), 0u);
}

TEST(PivotCreate, IdsStayUniqueInTheWorkbook) {
  Workbook wb;
  Chart chart;
  chart.id = 7;
  wb.sheet_mut(0)->charts.push_back(chart);
  // Charts and pivot tables share one series of ids, so a chart with id 7 makes 8 the next one.
  EXPECT_EQ(wb.next_pivot_id(), 8u);
  PivotTable p;
  p.id = 20;
  wb.sheet_mut(0)->pivots.push_back(p);
  EXPECT_EQ(wb.next_pivot_id(), 21u);
  // Once the last id is taken, the smallest free one.
  p.id = 0xFFFFFFFFu;
  wb.sheet_mut(0)->pivots.push_back(p);
  p.id = 1;
  wb.sheet_mut(0)->pivots.push_back(p);
  // One more than 0xFFFFFFFF would wrap round to 0, so the search starts again from below. Id 1 is
  // taken and 2 is free.
  EXPECT_EQ(wb.next_pivot_id(), 2u);
  PivotTable named;
  named.name = "pivottable1";
  wb.sheet_mut(0)->pivots.push_back(named);
  // The default name avoids existing names without regard to letter case, so pivottable1 blocks
  // PivotTable1.
  EXPECT_EQ(cmd::pivot::next_pivot_name(wb), "PivotTable2");
}


// A pivot table made and changed by commands is saved and read back with its definition, and
// refreshes to the same report.
TEST(PivotFiles, ACommandMadePivotTableSavesAndReopens) {
  PivotSession t;
  t.with_pivot();
  t.ok("pivot.sort", R"({"field":"Region","order":"desc"})");
  t.ok("pivot.calculatedField", R"({"name":"Bonus","formula":"Sales*0.1"})");
  t.ok("pivot.filter", R"({"field":"Year","selected":["2023"]})");
  // The range has room for the labels, two values for 2023 and two totals across, and for three
  // header rows, two regions and a total down.
  const std::string shown = t.csv("Sheet2", "A3:E8");
  auto saved = io::save_bytes(t.wb(), "out.xlsx");
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  auto back = io::open_bytes("out.xlsx", *saved);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  PivotSession r;
  // The fixture brings a document of its own. It is removed so that the reopened workbook is the
  // first one, which the helpers look at.
  r.s.documents.clear();
  r.s.add_document(DocState(std::move(back->wb), std::nullopt, "book"));
  const PivotTable& before = t.pivot();
  const PivotTable& after = r.pivot();
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.columns, before.columns);
  EXPECT_EQ(after.values, before.values);
  EXPECT_EQ(after.filters, before.filters);
  EXPECT_EQ(after.calculated_fields, before.calculated_fields);
  EXPECT_EQ(after.last_range, before.last_range);
  // The cells read from the file could match by themselves. The refresh builds the report again
  // from the definition and the source, so equal text shows that both survived.
  r.ok("pivot.refresh", R"({"pivot":"PivotTable1"})");
  EXPECT_EQ(r.csv("Sheet2", "A3:E8"), shown);
}

// Every pivot table of the corpus files that hold them is listed and described.
TEST(PivotFiles, CorpusPivotTablesAreDescribed) {
  const char* files[] = {"poi/test-data/spreadsheet/54436.xlsx", "poi/test-data/spreadsheet/64450.xlsx",
                         "test_files/formula_stress_test.xlsx", "test_files/pivot_table_named_range.xlsx"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const auto path = std::filesystem::path(QV_CORPUS_DIR) / name;
    if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
    // Binary mode keeps the bytes of the zip container from being altered by newline translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto opened = io::open_bytes(path.string(), bytes.str());
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    Session s;
    s.add_document(DocState(std::move(opened->wb), path.string(), "book"));
    auto list = s.execute("pivot.list", Json::object());
    ASSERT_TRUE(list.has_value());
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(list->as_array()->empty());
    for (const Json& p : *list->as_array()) {
      // The id from the list reaches each pivot table whichever sheet is active.
      auto f = s.execute("pivot.fields", Json(JsonObject{{"pivot", *p.get("id")}}));
      ASSERT_TRUE(f.has_value()) << f.error().text();
      EXPECT_EQ(f->get("name")->dump(), p.get("name")->dump());
      // `records` is missing when the source cannot be read, so this shows that each source was
      // found. On failure the whole answer is printed, with its error text.
      EXPECT_NE(f->get("records"), nullptr) << f->dump();
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
