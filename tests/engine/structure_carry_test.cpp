// Row, column and cell edits carry every feature that names cells: rule and validation formulas
// (each written for its range's first cell, here and on other sheets), the print areas, the print
// titles, the manual page breaks and the sparklines. Each edit runs on a workbook opened from a
// saved file; the saved result is read back by the program and, where it is installed, openpyxl.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/kept_fixture.h"
#include "../formats/rules_fixture.h"
#include "../formats/sheet_layout_fixture.h"
#include "../formats/test_files.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

RangeRef range_of(std::string_view a1) { return *RangeRef::parse(a1); }
CellRef cell_of(std::string_view a1) { return *CellRef::parse(a1); }

std::string joined(std::vector<std::string> items, std::string_view sep) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += sep;
    out += s;
  }
  return out;
}

std::string without_equals(const std::string& f) { return f.starts_with('=') ? f.substr(1) : f; }

std::string replaced_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Data: two rules, a list, two print areas, title rows 1:2, breaks above row 20 and left of E,
// sparklines E2:E5. Other: a list reading Data.
Workbook fixture() {
  Workbook wb = Workbook::without_sheets();
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Sheet& data = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 21; ++r) data.set_cell(r, 0, Cell(Value::number(r)));
  data.cond_formats.push_back(CondFormat{.ranges = {range_of("B2:B10")}, .rule = CfRule::Expression{"$D$1>5", {}}, .priority = 1});
  data.cond_formats.push_back(CondFormat{.ranges = {range_of("A2:A10")}, .rule = CfRule::Expression{"A2>5", {}}, .priority = 2});
  data.validations.push_back(Validation{.ranges = {range_of("K5")}, .kind = ValidationKind::List, .f1 = "=$A$2:$A$21"});
  data.print.print_areas = {range_of("A1:C60"), range_of("E1:G120")};
  data.print.title_rows = std::pair<std::uint32_t, std::uint32_t>{0, 1};
  data.print.row_breaks = {19};
  data.print.col_breaks = {4};
  for (std::string_view at : {"E2", "E3", "E4", "E5"}) {
    const std::string row(at.substr(1));
    data.sparklines.push_back(Sparkline{.cell = cell_of(at), .source = "A" + row + ":D" + row});
  }
  Sheet& other = *wb.sheet_mut(1);
  other.validations.push_back(Validation{.ranges = {range_of("C3")}, .kind = ValidationKind::List, .f1 = "=Data!$A$2:$A$4"});
  return wb;
}

// What a reader sees of the features, in the form the openpyxl script prints.
std::string summary(const Workbook& wb) {
  const Sheet& data = wb.sheet(0);
  std::vector<std::string> cf, dv, odv, pa, rb, cb;
  for (const CondFormat& f : data.cond_formats) {
    std::vector<std::string> ranges;
    for (const RangeRef& r : f.ranges) ranges.push_back(r.a1());
    const auto* e = std::get_if<CfRule::Expression>(&f.rule.variant());
    cf.push_back(joined(ranges, " ") + " " + (e ? e->formula : "?"));
  }
  const auto lists = [](const Sheet& s, std::vector<std::string>& out) {
    for (const Validation& v : s.validations) {
      std::vector<std::string> ranges;
      for (const RangeRef& r : v.ranges) ranges.push_back(r.a1());
      out.push_back(joined(ranges, " ") + " " + without_equals(v.f1));
    }
  };
  lists(data, dv);
  lists(wb.sheet(1), odv);
  for (const RangeRef& r : data.print.print_areas) pa.push_back(r.a1());
  for (std::uint32_t b : data.print.row_breaks) rb.push_back(std::to_string(b));
  for (std::uint32_t b : data.print.col_breaks) cb.push_back(std::to_string(b));
  std::sort(cf.begin(), cf.end());
  std::sort(dv.begin(), dv.end());
  std::string pt;
  if (const auto& t = data.print.title_rows) pt = std::to_string(t->first + 1) + ":" + std::to_string(t->second + 1);
  return "cf=" + joined(cf, "|") + "; dv=" + joined(dv, "|") + "; odv=" + joined(odv, "|") + "; pa=" + joined(pa, ",") +
         "; pt=" + pt + "; rb=" + joined(rb, ",") + "; cb=" + joined(cb, ",");
}

std::string sparkline_cells(const Workbook& wb) {
  std::vector<std::string> cells;
  for (const Sparkline& s : wb.sheet(0).sparklines) cells.push_back(s.cell.a1());
  std::sort(cells.begin(), cells.end());
  return joined(cells, ",");
}

constexpr const char* openpyxl_summary = R"(
import openpyxl, re, sys
wb = openpyxl.load_workbook(sys.argv[1])
data, other = wb['Data'] if 'Data' in wb.sheetnames else wb.worksheets[0], wb.worksheets[1]
def plain(t): return re.sub(r"('[^']*'|[A-Za-z0-9_]+)!", "", t or "").replace("$", "")
cf = sorted(str(c.sqref) + " " + r.formula[0] for c in data.conditional_formatting for r in c.rules)
dv = lambda s: [str(v.sqref) + " " + v.formula1 for v in s.data_validations.dataValidation]
pa = plain(",".join(data.print_area) if isinstance(data.print_area, list) else data.print_area)
print("cf=" + "|".join(cf) + "; dv=" + "|".join(sorted(dv(data))) + "; odv=" + "|".join(dv(other)) + "; pa=" + pa +
      "; pt=" + plain(data.print_title_rows) + "; rb=" + ",".join(str(b.id) for b in data.row_breaks.brk) +
      "; cb=" + ",".join(str(b.id) for b in data.col_breaks.brk))
)";

class StructureCarry : public SheetBook {
 protected:
  std::string python() {
    for (const char* p : {"python3", "/usr/bin/python3"})
      if (quorvane::test::run(std::string(p) + " -c 'import openpyxl' 2>/dev/null").status == 0) return p;
    return {};
  }
};

TEST_F(StructureCarry, EditsCarryRulesPrintSettingsAndSparklines) {
  struct Case {
    const char* command;
    const char* params;
    const char* features;
    const char* sparklines;
  };
  const Case cases[] = {
      {"home.insertRows", R"({"rows":"1:1"})",
       "cf=A3:A11 A3>5|B3:B11 $D$2>5; dv=K6 $A$3:$A$22; odv=C3 Data!$A$3:$A$5; pa=A2:C61,E2:G121; pt=2:3; rb=20; cb=4",
       "E3,E4,E5,E6"},
      {"home.insertRows", R"({"rows":"5:5"})",
       "cf=A2:A11 A2>5|B2:B11 $D$1>5; dv=K6 $A$2:$A$22; odv=C3 Data!$A$2:$A$4; pa=A1:C61,E1:G121; pt=1:2; rb=20; cb=4",
       "E2,E3,E4,E6"},
      {"home.insertRows", R"({"rows":"200:200"})",
       "cf=A2:A10 A2>5|B2:B10 $D$1>5; dv=K5 $A$2:$A$21; odv=C3 Data!$A$2:$A$4; pa=A1:C60,E1:G120; pt=1:2; rb=19; cb=4",
       "E2,E3,E4,E5"},
      // The sparklines of the deleted rows go with them; the first cell of a rule's range deleted,
      // the rule still tests each cell against itself.
      {"home.deleteRows", R"({"rows":"3:4"})",
       "cf=A2:A8 A2>5|B2:B8 $D$1>5; dv=K3 $A$2:$A$19; odv=C3 Data!$A$2:$A$2; pa=A1:C58,E1:G118; pt=1:2; rb=17; cb=4",
       "E2,E3"},
      {"home.deleteRows", R"({"rows":"2:2"})",
       "cf=A2:A9 A2>5|B2:B9 $D$1>5; dv=K4 $A$2:$A$20; odv=C3 Data!$A$2:$A$3; pa=A1:C59,E1:G119; pt=1:1; rb=18; cb=4",
       "E2,E3,E4"},
      {"home.deleteRows", R"({"rows":"1:1"})",
       "cf=A1:A9 A1>5|B1:B9 #REF!>5; dv=K4 $A$1:$A$20; odv=C3 Data!$A$1:$A$3; pa=A1:C59,E1:G119; pt=1:1; rb=18; cb=4",
       "E1,E2,E3,E4"},
      {"home.insertColumns", R"({"cols":"A:A"})",
       "cf=B2:B10 B2>5|C2:C10 $E$1>5; dv=L5 $B$2:$B$21; odv=C3 Data!$B$2:$B$4; pa=B1:D60,F1:H120; pt=1:2; rb=19; cb=5",
       "F2,F3,F4,F5"},
      {"home.deleteColumns", R"({"cols":"B:B"})",
       "cf=A2:A10 A2>5; dv=J5 $A$2:$A$21; odv=C3 Data!$A$2:$A$4; pa=A1:B60,D1:F120; pt=1:2; rb=19; cb=3", "D2,D3,D4,D5"},
      // Cells A1:D1 pushed down: the band A:D moves, K and E:G stay.
      {"home.insertCells", R"({"range":"A1:D1","shift":"down"})",
       "cf=A3:A11 A3>5|B3:B11 $D$2>5; dv=K5 $A$3:$A$22; odv=C3 Data!$A$3:$A$5; pa=A2:C61,E1:G120; pt=1:2; rb=19; cb=4",
       "E2,E3,E4,E5"},
      {"home.deleteCells", R"({"range":"A2:D2","shift":"up"})",
       "cf=A2:A9 A2>5|B2:B9 $D$1>5; dv=K5 $A$2:$A$20; odv=C3 Data!$A$2:$A$3; pa=A1:C59,E1:G120; pt=1:2; rb=19; cb=4",
       "E2,E3,E4,E5"},
      // Column A moved before D: B and C move left, A lands in C; the print area loses the
      // column that left it, as a reference to A1:C60 does.
      {"sheet.moveColumns", R"({"cols":"A:A","before":3})",
       "cf=A2:A10 $D$1>5|C2:C10 C2>5; dv=K5 $C$2:$C$21; odv=C3 Data!$C$2:$C$4; pa=A1:B60,E1:G120; pt=1:2; rb=19; cb=4",
       "E2,E3,E4,E5"},
      {"sheet.rename", R"({"sheet":0,"name":"Sales"})",
       "cf=A2:A10 A2>5|B2:B10 $D$1>5; dv=K5 $A$2:$A$21; odv=C3 Sales!$A$2:$A$4; pa=A1:C60,E1:G120; pt=1:2; rb=19; cb=4",
       "E2,E3,E4,E5"},
  };
  auto fixture_bytes = write_xlsx(fixture(), XlsxKind::Workbook);
  ASSERT_TRUE(fixture_bytes);
  const std::string py = python();
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    auto opened = read_xlsx(*fixture_bytes);
    ASSERT_TRUE(opened);
    reload(std::move(opened->first));
    ASSERT_EQ(outcome(c.command, c.params).substr(0, 6) == "error:", false) << outcome("edit.undo");
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    auto back = read_xlsx(*saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(summary(back->first), c.features);
    EXPECT_EQ(sparkline_cells(back->first), c.sparklines);
    if (py.empty()) continue;
    write_file(dir.file("edited.xlsx"), *saved);
    write_file(dir.file("summary.py"), openpyxl_summary);
    const quorvane::test::Run r = quorvane::test::run(py + " -W ignore " + dir.file("summary.py") + " " + dir.file("edited.xlsx") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::string(c.features) + "\n");
  }
  if (py.empty()) GTEST_SKIP() << "no openpyxl";
}

// A rule whose range lies on another sheet follows an edit of the sheet it reads, and loses the
// sheet it reads when that sheet is deleted.
TEST_F(StructureCarry, OtherSheetsRulesFollowTheSheetTheyRead) {
  change([](Workbook& b) {
    b = fixture();
    b.sheet_mut(1)->cond_formats.push_back(
        CondFormat{.ranges = {range_of("A1:A5")}, .rule = CfRule::Expression{"A1>Data!$B$3", {}}, .priority = 1});
  });
  EXPECT_EQ(outcome("home.insertRows", R"({"sheet":0,"rows":"2:3"})"), "null");
  const auto other_rule = [&](std::size_t sheet) {
    return std::get<CfRule::Expression>(wb().sheet(sheet).cond_formats.at(0).rule.variant()).formula;
  };
  EXPECT_EQ(other_rule(1), "A1>Data!$B$5");
  EXPECT_EQ(wb().sheet(1).validations.at(0).f1, "=Data!$A$4:$A$6");
  EXPECT_EQ(outcome("home.deleteSheet", R"({"sheet":0})"), "null");
  EXPECT_EQ(other_rule(0), "A1>#REF!");
  EXPECT_EQ(wb().sheet(0).validations.at(0).f1, "=#REF!");
}

// Markup kept as written follows the edit where it names cells, and goes where it cannot.
TEST_F(StructureCarry, KeptMarkupFollowsOrGoes) {
  const std::string after =
      "<ignoredErrors><ignoredError sqref=\"C5 E2:E9\" numberStoredAsText=\"1\"/></ignoredErrors>"
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
      "<x14:conditionalFormattings><x14:conditionalFormatting "
      "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:cfRule type=\"expression\" priority=\"1\" "
      "id=\"{00000000-0000-0000-0000-000000000001}\"><xm:f>B2&gt;$D$1</xm:f></x14:cfRule><xm:sqref>B2:B9</xm:sqref>"
      "</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  struct Case {
    const char* command;
    const char* params;
    std::vector<const char*> present, absent;
    const char* told = "";  // the warning of markup dropped, if any
  } cases[] = {
      {"home.insertRows", R"({"rows":"1:1"})", {"sqref=\"C6 E3:E10\"", "B3&gt;$D$2", "<xm:sqref>B3:B10</xm:sqref>"}, {}},
      {"home.insertColumns", R"({"cols":"A:A"})", {"sqref=\"D5 F2:F9\"", "C2&gt;$E$1", "<xm:sqref>C2:C9</xm:sqref>"}, {}},
      {"home.deleteRows", R"({"rows":"5:5"})", {"sqref=\"E2:E8\"", "B2&gt;$D$1", "<xm:sqref>B2:B8</xm:sqref>"}, {"C5"}},
      // The rule's first cell deleted: its formulas are written for the cell that took its place,
      // so each cell left tests what it tested before (B3 became B2).
      {"home.deleteRows", R"({"rows":"2:2"})", {"sqref=\"C4 E2:E8\"", "B2&gt;$D$1", "<xm:sqref>B2:B8</xm:sqref>"}, {}},
      {"home.deleteRows", R"({"rows":"2:3"})", {"sqref=\"C3 E2:E7\"", "B2&gt;$D$1", "<xm:sqref>B2:B7</xm:sqref>"}, {}},
      // Every cell of the rule deleted: it goes, and the edit says so.
      {"home.deleteRows", R"({"rows":"2:9"})", {}, {"xm:sqref"},
       "the file's x14:conditionalFormatting markup named cells the edit deleted and was dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    reload(open_book(layout_package("", after)));
    const std::string answer = outcome(c.command, c.params);
    ASSERT_FALSE(answer.starts_with("error:"));
    if (*c.told) {
      EXPECT_NE(answer.find(c.told), std::string::npos) << answer;
    } else {
      EXPECT_EQ(answer.find("told"), std::string::npos) << answer;
    }
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const std::string sheet = part_of(*saved, "xl/worksheets/sheet1.xml");
    for (const char* text : c.present) EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    for (const char* text : c.absent) EXPECT_EQ(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    ASSERT_TRUE(read_xlsx(*saved));
  }
}

// A sheet's custom views follow row and column edits as the sheet's own view does: their top-left
// and active cells, selections, filter range and manual breaks. Where the edit deletes a cell a
// view names, the view stays and that cell moves onto the nearest surviving one (the one that
// took its place), a selection keeps what survives of it, and a break goes with its line; no view
// is dropped and nothing is told. The workbook's views name the sheet they show first by the id the
// save gives it.
TEST_F(StructureCarry, CustomViewsFollowAsTheSheetsViewDoes) {
  const std::string views =
      "<customSheetViews><customSheetView guid=\"{6F2C1B7A-0000-4000-8000-000000000001}\" scale=\"90\" "
      "topLeftCell=\"B3\"><pane xSplit=\"1\" topLeftCell=\"B3\" activePane=\"bottomRight\" state=\"frozen\"/>"
      "<selection pane=\"bottomRight\" activeCell=\"C5\" sqref=\"C5:D6\"/><rowBreaks count=\"1\" "
      "manualBreakCount=\"1\"><brk id=\"10\" max=\"16383\" man=\"1\"/></rowBreaks><autoFilter ref=\"A1:D20\"/>"
      "</customSheetView></customSheetViews>";
  const std::string book_views =
      "<customWorkbookViews><customWorkbookView name=\"Mine\" guid=\"{6F2C1B7A-0000-4000-8000-000000000001}\" "
      "windowWidth=\"800\" windowHeight=\"600\" activeSheetId=\"7\"/></customWorkbookViews>";
  struct Case {
    const char* command;
    const char* params;
    std::vector<const char*> present;
    std::vector<const char*> absent = {};
  } cases[] = {
      {"home.insertRows", R"({"rows":"1:1"})",
       {"topLeftCell=\"B4\">", "activeCell=\"C6\" sqref=\"C6:D7\"", "<brk id=\"11\"", "<autoFilter ref=\"A2:D21\"/>"}},
      {"home.insertColumns", R"({"cols":"A:A"})",
       {"topLeftCell=\"C3\">", "activeCell=\"D5\" sqref=\"D5:E6\"", "<brk id=\"10\"", "<autoFilter ref=\"B1:E20\"/>"}},
      {"home.deleteRows", R"({"rows":"2:2"})",
       {"topLeftCell=\"B2\">", "activeCell=\"C4\" sqref=\"C4:D5\"", "<brk id=\"9\"", "<autoFilter ref=\"A1:D19\"/>"}},
      {"sheet.rename", R"({"name":"Renamed"})", {"topLeftCell=\"B3\">", "activeCell=\"C5\" sqref=\"C5:D6\""}},
      // The row of the view's active cell is gone: the cell is the one that moved up into it.
      {"home.deleteRows", R"({"rows":"5:5"})",
       {"topLeftCell=\"B3\">", "activeCell=\"C5\" sqref=\"C5:D5\"", "<brk id=\"9\"", "<autoFilter ref=\"A1:D19\"/>"}},
      // The column of the top-left cell is gone, and the first column of the selection.
      {"home.deleteColumns", R"({"cols":"B:B"})",
       {"topLeftCell=\"B3\">", "<pane xSplit=\"1\" topLeftCell=\"B3\"", "activeCell=\"B5\" sqref=\"B5:C6\"",
        "<brk id=\"10\"", "<autoFilter ref=\"A1:C20\"/>"}},
      // Every selected cell is gone: the selection stands on the row that took their place.
      {"home.deleteRows", R"({"rows":"5:6"})", {"activeCell=\"C5\" sqref=\"C5:D5\"", "<brk id=\"8\""}},
      // The line of the view's one break is gone: the break goes with it, and its emptied list.
      {"home.deleteRows", R"({"rows":"11:11"})", {"activeCell=\"C5\" sqref=\"C5:D6\"", "<autoFilter ref=\"A1:D19\"/>"},
       {"<rowBreaks", "<brk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    Parts parts = layout_package("", views, "", book_views);
    // The file gave the sheet the id 7, which the save makes 1.
    for (auto& [name, text] : parts)
      if (name == "xl/workbook.xml") text = replaced_once(text, "sheetId=\"1\"", "sheetId=\"7\"");
    reload(open_book(parts));
    const std::string answer = outcome(c.command, c.params);
    ASSERT_FALSE(answer.starts_with("error:")) << answer;
    EXPECT_EQ(answer.find("customSheetViews"), std::string::npos) << answer;
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const std::string sheet = part_of(*saved, "xl/worksheets/sheet1.xml");
    const std::string book = part_of(*saved, "xl/workbook.xml");
    for (const char* text : c.present) EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    for (const char* text : c.absent) EXPECT_EQ(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    EXPECT_NE(book.find("name=\"Mine\""), std::string::npos) << book;
    EXPECT_NE(book.find("activeSheetId=\"1\""), std::string::npos) << book;
    // After the calculation settings, where readers look for them.
    EXPECT_LT(book.find("<calcPr"), book.find("<customWorkbookViews>")) << book;
    ASSERT_TRUE(read_xlsx(*saved));
  }
}

// A rule another sheet keeps as written (one only the extension list holds) follows an edit,
// rename or deletion of the sheet its formula reads, as the model's own rules there do; its own
// range stays.
TEST_F(StructureCarry, KeptMarkupOnOtherSheetsFollowsTheSheetItReads) {
  const std::string ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  const std::string ns_xm = "http://schemas.microsoft.com/office/excel/2006/main";
  const std::string rule =
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"" + ns_x14 +
      "\"><x14:conditionalFormattings><x14:conditionalFormatting xmlns:xm=\"" + ns_xm +
      "\"><x14:cfRule type=\"expression\" priority=\"1\" id=\"{00000000-0000-0000-0000-000000000001}\">"
      "<xm:f>Sheet1!A5&gt;B2</xm:f></x14:cfRule><xm:sqref>B2:B9</xm:sqref></x14:conditionalFormatting>"
      "</x14:conditionalFormattings></ext></extLst>";
  const std::string ws = "<worksheet xmlns=\"" + std::string(ns_main) + "\"><sheetData/>";
  const std::string bytes =
      kept::workbook({{"Sheet1", ws + "</worksheet>", {}}, {"Sheet2", ws + rule + "</worksheet>", {}}}).zip();
  struct Case {
    const char* command;
    const char* params;
    const char* formula;  // the saved rule's formula
    const char* sqref;    // and its range
  } cases[] = {
      {"home.insertRows", R"({"sheet":0,"rows":"1:2"})", "Sheet1!A7&gt;B2", "B2:B9"},
      {"home.deleteRows", R"({"sheet":0,"rows":"1:1"})", "Sheet1!A4&gt;B2", "B2:B9"},
      {"home.insertColumns", R"({"sheet":0,"cols":"A:A"})", "Sheet1!B5&gt;B2", "B2:B9"},
      {"home.deleteRows", R"({"sheet":0,"rows":"5:5"})", "#REF!&gt;B2", "B2:B9"},
      // An edit of the rule's own sheet moves its range; what it reads on Sheet1 stays.
      {"home.insertRows", R"({"sheet":1,"rows":"1:1"})", "Sheet1!A5&gt;B3", "B3:B10"},
      // The sheet it reads renamed, or gone.
      {"sheet.rename", R"({"sheet":0,"name":"Data Set"})", "'Data Set'!A5&gt;B2", "B2:B9"},
      {"home.deleteSheet", R"({"sheet":0})", "#REF!&gt;B2", "B2:B9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    auto opened = read_xlsx(bytes);
    ASSERT_TRUE(opened);
    reload(std::move(opened->first));
    const std::string answer = outcome(c.command, c.params);
    ASSERT_FALSE(answer.starts_with("error:")) << answer;
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const std::size_t at = wb().sheets.size() - 1;  // the rule's sheet, the last
    const std::string sheet = part_of(*saved, "xl/worksheets/sheet" + std::to_string(at + 1) + ".xml");
    EXPECT_NE(sheet.find(std::string("<xm:f>") + c.formula + "</xm:f>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(std::string("<xm:sqref>") + c.sqref + "</xm:sqref>"), std::string::npos) << sheet;
    // Read again, the file holds the same rule.
    auto again = read_xlsx(*saved);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->first.sheet(at).kept);
    const std::vector<KeptText>& rules = again->first.sheet(at).kept->cells.extension_rules;
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_NE(rules[0].markup().find(std::string("<xm:f>") + c.formula + "</xm:f>"), std::string::npos)
        << rules[0].markup();
  }
}

// Printing prints every area of the print area, each from a new page.
TEST_F(StructureCarry, EachPrintAreaStartsItsOwnPages) {
  change([](Workbook& b) {
    b = fixture();
    Sheet& s = *b.sheet_mut(0);
    s.print.row_breaks.clear();
    s.print.col_breaks.clear();
    s.print.title_rows.reset();
    s.print.print_areas = {range_of("A1:B3"), range_of("E5:F6"), range_of("A10:A10")};
    s.set_cell(4, 4, Cell(Value::text("second")));
    s.set_cell(9, 0, Cell(Value::text("third")));
  });
  const std::string pages = outcome("file.printPreview");
  EXPECT_NE(pages.find("\"pages\":3"), std::string::npos) << pages;
}

// A column move takes the print-title columns and the page breaks of the columns it moves along,
// as whole lines; titles it moves only in part keep the columns that stay, as a reference to them
// does. Each case: opened from a saved file, moved, saved, and the saved titles read back.
TEST_F(StructureCarry, AColumnMoveCarriesItsTitleColumnsAndBreaks) {
  struct Case {
    std::pair<std::uint32_t, std::uint32_t> titles;  // title columns before the move
    const char* params;
    const char* saved;                              // _xlnm.Print_Titles as saved
    std::pair<std::uint32_t, std::uint32_t> after;  // title columns read back
    std::uint32_t col_break;  // the break that stood left of the first title column, after the move
  };
  const Case cases[] = {
      // B:C moved before F land in D:E.
      {{1, 2}, R"({"cols":"B:C","before":5})", "Data!$D:$E,Data!$1:$2", {3, 4}, 3},
      // D:E moved before B land in B:C.
      {{3, 4}, R"({"cols":"D:E","before":1})", "Data!$B:$C,Data!$1:$2", {1, 2}, 1},
      // A moved past them: C:D shift into B:C.
      {{2, 3}, R"({"cols":"A:A","before":5})", "Data!$B:$C,Data!$1:$2", {1, 2}, 1},
      // Only C moved away: the titles keep B.
      {{1, 2}, R"({"cols":"C:C","before":5})", "Data!$B:$B,Data!$1:$2", {1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Workbook book = fixture();
    Sheet& data = *book.sheet_mut(0);
    data.print.title_cols = c.titles;
    data.print.col_breaks = {c.titles.first};
    auto bytes = write_xlsx(book, XlsxKind::Workbook);
    ASSERT_TRUE(bytes);
    auto opened = read_xlsx(*bytes);
    ASSERT_TRUE(opened);
    reload(std::move(opened->first));
    ASSERT_FALSE(outcome("sheet.moveColumns", c.params).starts_with("error:"));
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const std::string workbook = part_of(*saved, "xl/workbook.xml");
    EXPECT_NE(workbook.find(std::string("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">") + c.saved +
                            "</definedName>"),
              std::string::npos)
        << workbook;
    auto back = read_xlsx(*saved);
    ASSERT_TRUE(back);
    const PrintSettings& print = back->first.sheet(0).print;
    EXPECT_EQ(print.title_cols, c.after);
    EXPECT_EQ(print.title_rows, (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    EXPECT_EQ(print.col_breaks, std::vector<std::uint32_t>{c.col_break});
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
