// What a plain open and save keeps that readers draw: pattern fills without colours, rule formats
// that clear borders, formats without fill or border ids, the Normal style's font, automatic text
// beside the theme's dark 1, row heights past the editing limit, the outline's settings, absent
// margins and format defaults, the AutoFilter's hidden name and state, tables without a style, the
// first day of the 1900 system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/corpus.h"
#include "formats/package/xml.h"
#include "styles_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace test::styles;

const std::string font = "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>";

TEST(PlainSave, PatternFillsGainNoColoursTheyDidNotHave) {
  Book b;
  b.styles = font +
             "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
             "<fill><patternFill patternType=\"lightGray\"/></fill>"
             "<fill><patternFill patternType=\"darkGrid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill>"
             "<fill><patternFill patternType=\"darkUp\"><fgColor rgb=\"FF0000FF\"/><bgColor indexed=\"64\"/></patternFill>"
             "</fill></fills><borders><border/></borders>"
             "<cellXfs><xf/><xf fillId=\"2\"/><xf fillId=\"3\"/><xf fillId=\"4\"/></cellXfs>"
             "<dxfs><dxf><fill><patternFill patternType=\"lightGrid\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
             "</dxfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/><c r=\"C1\" s=\"3\"/></row>";
  b.after_rows = "<conditionalFormatting sqref=\"A2\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
                 "<formula>TRUE</formula></cfRule></conditionalFormatting>";
  const std::string styles = part(saved(opened(b.bytes())), "xl/styles.xml");
  EXPECT_EQ(styles.find("indexed=\"64\"/><bgColor") == std::string::npos, true) << styles;
  for (const char* want : {"<fill><patternFill patternType=\"gray125\"/></fill>",
                           "<fill><patternFill patternType=\"lightGray\"/></fill>",
                           "<fill><patternFill patternType=\"darkGrid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill>",
                           // An automatic colour the file wrote out stays written.
                           "<patternFill patternType=\"darkUp\"><fgColor rgb=\"FF0000FF\"/><bgColor indexed=\"64\"/>",
                           "<dxf><fill><patternFill patternType=\"lightGrid\"><fgColor rgb=\"FFFF0000\"/></patternFill>"
                           "</fill></dxf>"}) {
    SCOPED_TRACE(want);
    EXPECT_NE(styles.find(want), std::string::npos) << styles;
  }
  EXPECT_EQ(styles.find("<fgColor indexed=\"64\"/>"), std::string::npos) << styles;
}

TEST(PlainSave, ARuleFormatKeepsTheBorderSidesItClears) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs><dxfs><dxf><font><b/></font><border><left/><right/><top/>"
                            "<bottom/></border></dxf></dxfs>";
  b.after_rows = "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
                 "<formula>TRUE</formula></cfRule></conditionalFormatting>";
  const Workbook wb = opened(b.bytes());
  const std::string styles = part(saved(wb), "xl/styles.xml");
  EXPECT_NE(styles.find("<dxf><font><b/></font><border><left/><right/><top/><bottom/></border></dxf>"), std::string::npos)
      << styles;
  // Saved again, the same.
  EXPECT_EQ(between(part(saved(opened(saved(wb))), "xl/styles.xml"), "<dxfs", "</dxfs>"), between(styles, "<dxfs", "</dxfs>"));

  // A rule's line clears no other side.
  Book line = b;
  line.styles = font + fills + "<cellXfs><xf/></cellXfs><dxfs><dxf><border><top style=\"thin\"><color rgb=\"FFFF0000\"/>"
                               "</top></border></dxf></dxfs>";
  const std::string with_line = part(saved(opened(line.bytes())), "xl/styles.xml");
  EXPECT_NE(with_line.find("<dxf><border><top style=\"thin\"><color rgb=\"FFFF0000\"/></top></border></dxf>"),
            std::string::npos)
      << with_line;
}

TEST(PlainSave, AFormatWithoutFillOrBorderIdTakesTheFirst) {
  Book b;
  b.styles = font +
             "<fills><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
             "<borders><border><left style=\"thin\"><color rgb=\"FF808080\"/></left></border></borders>"
             "<cellXfs><xf fontId=\"0\"/><xf numFmtId=\"2\"/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>";
  const Workbook wb = opened(b.bytes());
  const Style& st = wb.styles.get(cell_at(wb, "A1")->style);
  EXPECT_EQ(st.borders.left.style, BorderStyle::Thin);
  EXPECT_EQ(st.fill.fg(), Color::rgb(0xFFFF00));
  const Workbook back = opened(saved(wb));
  EXPECT_EQ(back.styles.get(cell_at(back, "A1")->style).borders.left.style, BorderStyle::Thin);
}

TEST(PlainSave, TheNormalStyleKeepsItsFont) {
  Book b;
  b.styles = "<fonts><font><b/><sz val=\"11\"/><name val=\"Arial\"/></font><font><sz val=\"10\"/><name val=\"Arial\"/>"
             "</font></fonts>" +
             fills + "<cellStyleXfs><xf fontId=\"1\"/></cellStyleXfs><cellXfs><xf fontId=\"0\" xfId=\"0\"/></cellXfs>"
                     "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const Workbook wb = opened(b.bytes());
  EXPECT_TRUE(wb.styles.get(0).font.bold);
  const std::string styles = part(saved(wb), "xl/styles.xml");
  // Font 0, which the Normal style names, is the regular one; the first format keeps its bold one.
  EXPECT_EQ(between(styles, "<fonts", "</font>"), "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/>"
                                                  "<family val=\"2\"/></font>")
      << styles;
  EXPECT_NE(styles.find("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"1\""), std::string::npos) << styles;
  const Workbook back = opened(saved(wb));
  EXPECT_TRUE(back.styles.get(0).font.bold);
}

// Automatic text has no colour element, and the theme's dark 1 is a colour of its own: where the
// theme's dark 1 is not black, writing one for the other changes what readers draw.
TEST(PlainSave, AutomaticTextStaysWithoutAColour) {
  Book b;
  b.styles = "<fonts><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/></font>"
             "<font><sz val=\"11\"/><name val=\"Arial\"/></font><font><sz val=\"11\"/><color auto=\"1\"/>"
             "<name val=\"Courier\"/></font><font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Arial\"/></font>"
             "</fonts>" + fills + "<cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>"
             "<dxfs><dxf><font><color theme=\"1\"/></font></dxf></dxfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>1</v></c><c r=\"C1\" s=\"2\"><v>1</v></c>"
           "<c r=\"D1\" s=\"3\"><v>1</v></c></row>";
  b.after_rows = "<conditionalFormatting sqref=\"A2\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
                 "<formula>TRUE</formula></cfRule></conditionalFormatting>";
  const Workbook wb = opened(b.bytes());
  const std::string styles = part(saved(wb), "xl/styles.xml");
  for (const char* want : {"<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>",
                           "<font><sz val=\"11\"/><name val=\"Arial\"/>", "<font><sz val=\"11\"/><name val=\"Courier\"/>",
                           "<font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Arial\"/>",
                           // A rule that colours text in the dark 1 still does.
                           "<dxf><font><color theme=\"1\"/></font></dxf>"}) {
    SCOPED_TRACE(want);
    EXPECT_NE(styles.find(want), std::string::npos) << styles;
  }
  // Read back, every cell shows the colour it was read with.
  const Workbook back = opened(saved(wb));
  for (const char* at : {"A1", "B1", "C1", "D1"}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(back.styles.get(cell_at(back, at)->style).font.color, wb.styles.get(cell_at(wb, at)->style).font.color);
  }
  // Text set to automatic loses its colour element; set to the dark 1, it gains it.
  Workbook changed = wb;
  changed.sheet_mut(0)->set_style(
      0, 3, changed.styles.derive(cell_at(wb, "D1")->style, [](Style& s) { s.font.color = Color::auto_(); }));
  changed.sheet_mut(0)->set_style(
      0, 1, changed.styles.derive(cell_at(wb, "B1")->style, [](Style& s) { s.font.color = Color::theme(1); }));
  const std::string after = part(saved(changed), "xl/styles.xml");
  EXPECT_NE(after.find("<font><b/><sz val=\"11\"/><name val=\"Arial\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Arial\"/>"), std::string::npos) << after;
}

// The sheet's own settings: the name a macro project calls the sheet by goes back as written beside
// what the model writes; the filter mode follows the filter's criteria, not the file.
TEST(PlainSave, SheetPropertiesTheModelDoesNotHold) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.before_rows = "<sheetPr codeName=\"Feuil1\" published=\"0\" filterMode=\"1\"><tabColor rgb=\"FF00FF00\"/></sheetPr>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
  const Workbook wb = opened(b.bytes());
  const std::string sheet = part(saved(wb), "xl/worksheets/sheet1.xml");
  // No filter was read, so no filter mode is written.
  EXPECT_NE(sheet.find("<sheetPr codeName=\"Feuil1\" published=\"0\"><tabColor rgb=\"FF00FF00\"/></sheetPr>"),
            std::string::npos)
      << sheet;
  Book filtered = b;
  filtered.before_rows = "<sheetPr codeName=\"Feuil1\"/>";
  filtered.after_rows =
      "<autoFilter ref=\"A1:A2\"><filterColumn colId=\"0\"><customFilters><customFilter operator=\"greaterThan\" "
      "val=\"1\"/></customFilters></filterColumn></autoFilter>";
  Workbook with_filter = opened(filtered.bytes());
  const std::string shown = part(saved(with_filter), "xl/worksheets/sheet1.xml");
  EXPECT_NE(shown.find("<sheetPr codeName=\"Feuil1\" filterMode=\"1\"></sheetPr>"), std::string::npos) << shown;
  with_filter.sheet_mut(0)->autofilter->cleared();
  const std::string cleared = part(saved(with_filter), "xl/worksheets/sheet1.xml");
  EXPECT_NE(cleared.find("<sheetPr codeName=\"Feuil1\"></sheetPr>"), std::string::npos) << cleared;
}

TEST(PlainSave, SheetSettingsAsRead) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.before_rows = "<sheetPr><outlinePr summaryBelow=\"0\" summaryRight=\"0\"/></sheetPr>";
  b.rows = "<row r=\"1\" ht=\"627\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row>"
           "<row r=\"2\" outlineLevel=\"1\"><c r=\"A2\"><v>2</v></c></row>";
  const Workbook wb = opened(b.bytes());
  EXPECT_FLOAT_EQ(wb.sheet(0).rows.at(0).size.value_or(0), 836.0f);
  const std::string sheet = part(saved(wb), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<sheetPr><outlinePr summaryBelow=\"0\" summaryRight=\"0\"/></sheetPr>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("ht=\"627\""), std::string::npos) << sheet;
  // No margins were read, and none are written; format defaults come back for the outline.
  EXPECT_EQ(sheet.find("<pageMargins"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<sheetFormatPr"), std::string::npos) << sheet;

  // Without an outline the absent format defaults stay absent; margins set by a command come back.
  Book plain = b;
  plain.before_rows.clear();
  plain.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  Workbook edited = opened(plain.bytes());
  EXPECT_EQ(part(saved(edited), "xl/worksheets/sheet1.xml").find("<sheetFormatPr"), std::string::npos);
  edited.sheet_mut(0)->print.margins[0] = 1.0f;
  edited.sheet_mut(0)->default_col_width = 80.0f;
  const std::string changed = part(saved(edited), "xl/worksheets/sheet1.xml");
  EXPECT_NE(changed.find("<pageMargins left=\"1\""), std::string::npos) << changed;
  EXPECT_NE(changed.find("<sheetFormatPr"), std::string::npos) << changed;
}

TEST(PlainSave, AutoFiltersWriteTheirHiddenNameAndKeepTheirState) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>";
  b.after_rows = "<autoFilter ref=\"A1:B9\"><filterColumn colId=\"0\"><dynamicFilter type=\"aboveAverage\" "
                 "val=\"4.5\"/></filterColumn><filterColumn colId=\"1\"><top10 val=\"3\" filterVal=\"7\"/>"
                 "</filterColumn></autoFilter>";
  const Workbook wb = opened(b.bytes());
  const std::string bytes = saved(wb);
  const std::string sheet = part(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<dynamicFilter type=\"aboveAverage\" val=\"4.5\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<top10 val=\"3\" filterVal=\"7\"/>"), std::string::npos) << sheet;
  const std::string book = part(bytes, "xl/workbook.xml");
  EXPECT_NE(book.find("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">S!$A$1:$B$9"
                      "</definedName>"),
            std::string::npos)
      << book;
  // The name is the filter's, never a name of the workbook's own.
  EXPECT_TRUE(opened(bytes).names.empty());

  // A changed filter drops the state it no longer shows.
  Workbook changed = wb;
  changed.sheet_mut(0)->autofilter->criteria[1].second = FilterCriterion::Top10{false, false, 4};
  const std::string again = part(saved(changed), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(again.find("filterVal"), std::string::npos) << again;

  // LibreOffice shows the filter of the copy when it is there to ask.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const auto dir = std::filesystem::temp_directory_path() / "qv_plain_save_filter";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "f.xlsx", std::ios::binary) << bytes;
  // A profile of its own: another LibreOffice run of the suite beside it would take the shared one.
  const std::string cmd = "cd " + dir.string() + " && timeout 180 soffice -env:UserInstallation=file://" +
                          dir.string() + "/profile --headless --convert-to fods f.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "f.fods");
  const std::string fods((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(fods.find("table:display-filter-buttons=\"true\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(PlainSave, ATableWithoutAStyleKeepsNone) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
           "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
  b.after_rows = "<tableParts count=\"1\"><tablePart r:id=\"rId9\"/></tableParts>";
  b.sheet_rels = {{"rId9", "table", "../tables/table1.xml"}};
  b.extra_parts.emplace_back("xl/tables/table1.xml",
                             std::string("<table xmlns=\"") + test::ns_main +
                                 "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\"><tableColumns count=\"1\">"
                                 "<tableColumn id=\"1\" name=\"a\"/></tableColumns><tableStyleInfo showRowStripes=\"1\"/>"
                                 "</table>");
  Workbook wb = opened(b.bytes());
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  EXPECT_EQ(wb.sheet(0).tables[0].style, "");
  // Rebuilt from the model (its name changed), the part still names no style.
  wb.sheet_mut(0)->tables[0].name = "U";
  const std::string table = part(saved(wb), "xl/tables/table1.xml");
  EXPECT_NE(table.find("<tableStyleInfo showFirstColumn"), std::string::npos) << table;
  EXPECT_EQ(table.find("TableStyleMedium2"), std::string::npos) << table;
}

TEST(PlainSave, DateCellsAtTheStartOfThe1900System) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1899-12-31</v></c><c r=\"B1\" t=\"d\"><v>1900-01-01</v></c>"
           "<c r=\"C1\" t=\"d\"><v>1899-12-30</v></c></row>";
  auto r = read_xlsx(b.bytes());
  ASSERT_TRUE(r);
  const Sheet& s = r->first.sheet(0);
  EXPECT_EQ(s.value(0, 0), Value::number(0));
  EXPECT_EQ(s.value(0, 1), Value::number(1));
  EXPECT_EQ(s.value(0, 2), Value::text("1899-12-30"));
  const auto& said = r->second.warnings();
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "some date cells hold dates before 1900 or after 9999, which the workbook's dates cannot hold; "
                      "kept them as text"),
            said.end());
  const Workbook back = opened(saved(r->first));
  EXPECT_EQ(back.sheet(0).value(0, 0), Value::number(0));
}

// A workbook that says dateCompatibility="0" (as every strict file the desktop application writes
// does) counts its ISO dates on the calendar from 1899-12-30, with no 29 February 1900: the
// desktop application saved serial 1 as 1899-12-31 and a result of 0 as 1899-12-30. Elsewhere the
// dates count as serial numbers do. A date before the first day stays text.
TEST(PlainSave, DateCellsCountAsTheirWorkbookSays) {
  struct Case {
    const char* text;
    std::optional<double> serial;           // without dateCompatibility
    std::optional<double> calendar_serial;  // with dateCompatibility="0"
  } cases[] = {
      {"1899-12-29", std::nullopt, std::nullopt},
      {"1899-12-29T12:00:00", std::nullopt, std::nullopt},
      {"1899-12-30", std::nullopt, 0},
      {"1899-12-30T06:00:00", std::nullopt, 0.25},
      {"1899-12-31", 0, 1},
      {"1899-12-31T18:00:00", 0.75, 1.75},
      {"1900-01-01", 1, 2},
      {"1900-01-01T12:00:00Z", 1.5, 2.5},
      {"1900-02-28", 59, 60},
      {"1900-02-28T23:59:59", 59 + 86399.0 / 86400, 60 + 86399.0 / 86400},
      {"1900-02-29", 60, 61},  // no such day on the calendar: carried into March
      {"1900-03-01", 61, 61},
      {"1900-03-01T00:00:00", 61, 61},
      {"2024-01-15T12:00:00", 45306.5, 45306.5},
      {"12:00:00", 0.5, 0.5},
  };
  for (const bool compat_off : {false, true}) {
    Book b;
    b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
    if (compat_off) b.workbook_extra = "<workbookPr dateCompatibility=\"0\"/>";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string r = std::to_string(i + 1);
      b.rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"d\"><v>" + cases[i].text + "</v></c></row>";
    }
    auto read = read_xlsx(b.bytes());
    ASSERT_TRUE(read);
    const Workbook back = opened(saved(read->first));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(c.text) + (compat_off ? " dateCompatibility=0" : ""));
      const std::optional<double> want = compat_off ? c.calendar_serial : c.serial;
      const auto row = static_cast<std::uint32_t>(i);
      for (const Workbook* wb : {static_cast<const Workbook*>(&read->first), &back}) {
        const Value v = wb->sheet(0).value(row, 0);
        if (want) {
          ASSERT_TRUE(v.is_number()) << v.display();
          EXPECT_NEAR(v.as_number(), *want, 1e-9);
        } else {
          EXPECT_EQ(v, Value::text(c.text));
        }
      }
    }
  }
  // The 1904 system counts alike either way.
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.workbook_extra = "<workbookPr date1904=\"1\" dateCompatibility=\"0\"/>";
  b.rows = "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1904-01-01</v></c><c r=\"B1\" t=\"d\"><v>1903-12-31</v></c></row>";
  const Workbook w1904 = opened(b.bytes());
  EXPECT_EQ(w1904.sheet(0).value(0, 0), Value::number(0));
  EXPECT_EQ(w1904.sheet(0).value(0, 1), Value::text("1903-12-31"));
}

// Shared fixtures through a plain save: a note hidden in a drawing whose spreadsheet namespace
// has the prefix "xvml", an AutoFilter column whose button is hidden, and a custom view.
TEST(PlainSave, HiddenNotesHiddenButtonsAndCustomViewsStay) {
  const std::string dir = std::string(QV_CORPUS_DIR) + "/../fixtures/saves-4/";
  if (!std::filesystem::exists(dir)) QV_CORPUS_MISSING("the shared fixtures are not at " + dir);
  const auto file = [&](const char* name) {
    std::ifstream in(dir + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  {
    SCOPED_TRACE("note_prefix.xlsx");
    const Workbook wb = opened(file("note_prefix.xlsx"));
    ASSERT_EQ(wb.sheet(0).comments.size(), 1u);
    EXPECT_FALSE(wb.sheet(0).comments.begin()->second.visible);
    const std::string bytes = saved(wb);
    const std::string vml = part(bytes, "xl/drawings/vmlDrawing1.vml");
    EXPECT_TRUE(xml::parse(vml)) << vml;
    EXPECT_EQ(vml.find("<x:Visible/>"), std::string::npos) << vml;
    EXPECT_EQ(vml.find("visibility:visible"), std::string::npos) << vml;
    // The shape as read, under the prefixes the drawing declares.
    EXPECT_NE(vml.find("<x:Visible>False</x:Visible>"), std::string::npos) << vml;
    EXPECT_NE(vml.find("<x:Anchor>1, 15, 0, 2, 3, 15, 3, 16</x:Anchor>"), std::string::npos) << vml;
    EXPECT_FALSE(opened(bytes).sheet(0).comments.begin()->second.visible);
  }
  {
    SCOPED_TRACE("hidden_button.xlsx");
    const Workbook wb = opened(file("hidden_button.xlsx"));
    ASSERT_TRUE(wb.sheet(0).autofilter);
    EXPECT_EQ(wb.sheet(0).autofilter->buttons, (std::vector<FilterButton>{{2, true, true}}));
    const std::string bytes = saved(wb);
    const std::string sheet = part(bytes, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<filterColumn colId=\"2\" hiddenButton=\"1\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<customFilter operator=\"greaterThan\" val=\"10\"/>"), std::string::npos) << sheet;
    EXPECT_EQ(opened(bytes).sheet(0).autofilter, wb.sheet(0).autofilter);
  }
  {
    SCOPED_TRACE("custom_views.xlsx");
    const Workbook wb = opened(file("custom_views.xlsx"));
    const std::string bytes = saved(wb);
    const std::string sheet = part(bytes, "xl/worksheets/sheet1.xml");
    const std::string views = between(sheet, "<customSheetViews>", "</customSheetViews>");
    EXPECT_EQ(views,
              "<customSheetViews><customSheetView guid=\"{11111111-2222-3333-4444-555555555555}\" scale=\"85\" "
              "showGridLines=\"0\"><selection activeCell=\"B3\" sqref=\"B3\"/><pageMargins left=\"0.7\" right=\"0.7\" "
              "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></customSheetView></customSheetViews>");
    // In its place among the sheet's elements: after the data, before the page margins.
    EXPECT_LT(sheet.find("</sheetData>"), sheet.find("<customSheetViews>"));
    EXPECT_LT(sheet.find("</customSheetViews>"), sheet.rfind("<pageMargins"));
    EXPECT_EQ(between(part(saved(opened(bytes)), "xl/worksheets/sheet1.xml"), "<customSheetViews>", "</customSheetViews>"),
              views);
  }
}

TEST(PlainSave, SpilledCellsNothingStoresTakeTheirLinesFormat) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  const StyleId small = wb.styles.derive(0, [](Style& st) { st.font.size = 8; });
  const StyleId bold = wb.styles.derive(0, [](Style& st) { st.font.bold = true; });
  s->cols[0].style = small;
  s->rows[2].style = bold;
  Cell dynamic = Cell::with_formula(Formula("SEQUENCE(3)"));
  dynamic.value = Value::number(1);
  dynamic.style = small;
  s->cells.set(0, 0, dynamic);
  s->spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:A3");
  s->spilled_values[CellRef{1, 0}] = Value::number(2);
  s->spilled_values[CellRef{2, 0}] = Value::number(3);
  const std::string sheet = part(saved(wb), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"" + std::to_string(small) + "\"><v>2</v></c>"), std::string::npos) << sheet;
  // The row's format comes before the column's.
  EXPECT_NE(sheet.find("<c r=\"A3\" s=\"" + std::to_string(bold) + "\"><v>3</v></c>"), std::string::npos) << sheet;
}

TEST(PlainSave, ANoteReadAsPlainTextKeepsItsText) {
  Book b;
  b.styles = font + fills + "<cellXfs><xf/></cellXfs>";
  b.rows = "<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>";
  b.sheet_rels = {{"rId5", "comments", "../comments1.xml"}};
  b.extra_parts.emplace_back("xl/comments1.xml", std::string("<?xml version=\"1.0\"?><!DOCTYPE comments [<!ENTITY e \"x\">]>"
                                                             "<comments xmlns=\"") +
                                                     test::ns_main +
                                                     "\"><authors><author>Ann</author></authors><commentList>"
                                                     "<comment ref=\"B2\" authorId=\"0\"><text><r><t>Check this</t></r>"
                                                     "</text></comment></commentList></comments>");
  auto r = read_xlsx(b.bytes());
  ASSERT_TRUE(r);
  const auto& notes = r->first.sheet(0).comments;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes.begin()->second.text, "Check this");
  const std::string bytes = saved(r->first);
  const std::string part_text = part(bytes, "xl/comments1.xml");
  EXPECT_NE(part_text.find("<comment ref=\"B2\" authorId=\"0\"><text><r><t>Check this</t></r></text></comment>"),
            std::string::npos)
      << part_text;
  const Workbook back = opened(bytes);
  ASSERT_EQ(back.sheet(0).comments.size(), 1u);
  EXPECT_EQ(back.sheet(0).comments.begin()->second.text, "Check this");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
