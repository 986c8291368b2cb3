// What a plain save keeps of a file's formatting that the model holds in part: the default
// format, redefined built-in number formats, differential fonts, theme fonts, formatted runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/pivots/pivot_merge.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "styles_fixture.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;
using namespace test::styles;

// A file whose default format is Arial 10, centred vertically, with a Calibri 11 format beside it
// that the model's built-in default would have swallowed.
Book arial_book() {
  Book b;
  b.styles = "<fonts><font><sz val=\"10\"/><color theme=\"1\"/><name val=\"Arial\"/></font><font><sz val=\"11\"/><name val=\"Calibri\"/>"
             "</font><font><b/><sz val=\"10\"/><color theme=\"1\"/><name val=\"Arial\"/></font></fonts>" +
             fills +
             "<cellStyleXfs><xf fontId=\"0\"><alignment vertical=\"center\"/></xf></cellStyleXfs>"
             "<cellXfs><xf fontId=\"0\"><alignment vertical=\"center\"/></xf><xf fontId=\"1\"/>"
             "<xf fontId=\"2\"><alignment vertical=\"center\"/></xf><xf fontId=\"0\"><alignment vertical=\"center\"/></xf>"
             "</cellXfs><cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>2</v></c><c r=\"C1\" s=\"2\"><v>3</v></c>"
           "<c r=\"D1\" s=\"3\"><v>4</v></c></row>";
  return b;
}

TEST(DefaultFormat, ComesFromTheFileAndSurvivesASave) {
  Workbook wb = opened(arial_book().bytes());
  const Style& def = wb.styles.get(0);
  EXPECT_EQ(def.font.name, "Arial");
  EXPECT_EQ(def.font.size, 10.0f);
  EXPECT_EQ(def.align.v, VAlign::Center);
  // Unstyled cells and cells of a format equal to the first one are on style 0; a Calibri 11
  // format is a format of its own.
  EXPECT_EQ(cell_at(wb, "A1")->style, 0u);
  EXPECT_EQ(cell_at(wb, "D1")->style, 0u);
  const StyleId calibri = cell_at(wb, "B1")->style;
  EXPECT_NE(calibri, 0u);
  EXPECT_EQ(wb.styles.get(calibri).font, Font{});
  EXPECT_TRUE(wb.styles.get(cell_at(wb, "C1")->style).font.bold);

  // Another cell changes; the default format stays the file's.
  wb.sheet_mut(0)->set_value(1, 0, Value::number(5));
  const std::string bytes = saved(wb);
  const std::string styles = part(bytes, "xl/styles.xml");
  EXPECT_EQ(between(styles, "<fonts", "</font>"),
            "<fonts count=\"3\"><font><sz val=\"10\"/><color theme=\"1\"/><name val=\"Arial\"/><family val=\"2\"/></font>");
  EXPECT_EQ(between(styles, "<cellStyleXfs", "</cellStyleXfs>"),
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment "
            "vertical=\"center\"/></xf></cellStyleXfs>");
  EXPECT_EQ(between(styles, "<cellXfs", "</xf>"),
            "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyAlignment=\"1\"><alignment vertical=\"center\"/></xf>");
  const Workbook back = opened(bytes);
  EXPECT_EQ(back.styles.styles(), wb.styles.styles());
  EXPECT_EQ(cell_at(back, "A2")->style, 0u);
}

TEST(DefaultFormat, NewWorkbookKeepsTheBuiltInDefault) {
  const Workbook back = opened(saved(Workbook()));
  EXPECT_EQ(back.styles.get(0), Style{});
  EXPECT_EQ(back.styles.size(), 1u);
}

TEST(NumberFormats, RedefinedBuiltInIdsKeepTheirCodes) {
  const std::string minus43 = "_-* #,##0.00\\ _\xE2\x82\xAC_-;\\-* #,##0.00\\ _\xE2\x82\xAC_-;_-* \"-\"??\\ _\xE2\x82\xAC_-;_-@_-";
  Book b;
  b.styles = "<numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00%\"/><numFmt numFmtId=\"43\" formatCode=\"" +
             xml::esc_attr(minus43) + "\"/></numFmts><fonts><font/></fonts>" + fills +
             "<cellXfs><xf/><xf numFmtId=\"14\"/><xf numFmtId=\"43\"/><xf numFmtId=\"22\"/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.5</v></c><c r=\"B1\" s=\"2\"><v>1</v></c>"
           "<c r=\"C1\" s=\"3\"><v>1</v></c></row>";
  const Workbook wb = opened(b.bytes());
  EXPECT_EQ(wb.styles.get(cell_at(wb, "A1")->style).num_fmt.text(), "0.00%");
  EXPECT_EQ(wb.styles.get(cell_at(wb, "B1")->style).num_fmt.text(), minus43);
  EXPECT_EQ(wb.styles.get(cell_at(wb, "C1")->style).num_fmt.text(), "m/d/yyyy h:mm");
  const std::string bytes = saved(wb);
  const std::string styles = part(bytes, "xl/styles.xml");
  // Percent goes to its own built-in id; the redefined accounting code to a custom id.
  EXPECT_EQ(styles.find("numFmtId=\"14\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<numFmt numFmtId=\"164\" formatCode=\"" + xml::esc_attr(minus43) + "\"/>"), std::string::npos)
      << styles;
  const Workbook back = opened(bytes);
  for (const char* at : {"A1", "B1", "C1"}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(back.styles.get(cell_at(back, at)->style).num_fmt, wb.styles.get(cell_at(wb, at)->style).num_fmt);
  }
}

TEST(NumberFormats, PivotPartsNameTheSaveIdOfARedefinedCode) {
  PivotParts origin;
  origin.num_fmts = {{14, "0.00%"}, {170, "0.0"}};
  NumFmts ids;
  EXPECT_EQ(ids.id("0.0"), 164u);
  const auto lookup = [&](std::string_view code) { return ids.find(code); };
  const std::string text = "<pivotTableDefinition><dataFields><dataField fld=\"1\" numFmtId=\"14\"/>"
                           "<dataField fld=\"2\" numFmtId=\"170\"/><dataField fld=\"3\" numFmtId=\"22\"/>"
                           "</dataFields></pivotTableDefinition>";
  EXPECT_EQ(pivot_merge::with_save_ids(text, origin, lookup, {}),
            "<pivotTableDefinition><dataFields><dataField fld=\"1\" numFmtId=\"10\"/>"
            "<dataField fld=\"2\" numFmtId=\"164\"/><dataField fld=\"3\" numFmtId=\"22\"/>"
            "</dataFields></pivotTableDefinition>");
  EXPECT_EQ(ids.find("0.00%"), 10u);
  EXPECT_EQ(ids.find("0.000"), std::nullopt);
}

// Differential formats of conditional formats whose fonts say more than the model's font.
TEST(DifferentialFormats, KeepTheirFontsAsWritten) {
  Book b;
  b.styles = "<fonts><font/></fonts>" + fills +
             "<cellXfs><xf/></cellXfs><dxfs>"
             "<dxf><font><sz val=\"14\"/></font></dxf>"
             "<dxf><font><b val=\"0\"/><color indexed=\"10\"/></font></dxf>"
             "<dxf><font><b/></font><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf>"
             "<dxf><font><i val=\"0\"/></font><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></dxf>"
             "<dxf><font/><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></dxf>"
             "</dxfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  std::string rules;
  for (int i = 0; i < 5; ++i)
    rules += "<conditionalFormatting sqref=\"A" + std::to_string(i + 1) + "\"><cfRule type=\"expression\" dxfId=\"" +
             std::to_string(i) + "\" priority=\"" + std::to_string(i + 1) + "\"><formula>TRUE</formula></cfRule>"
             "</conditionalFormatting>";
  b.after_rows = rules;
  const Workbook wb = opened(b.bytes());
  ASSERT_EQ(wb.sheet(0).cond_formats.size(), 5u);
  const std::string styles = part(saved(wb), "xl/styles.xml");
  // A size, and bold turned off (its palette colour written out), as the file wrote them; a
  // font the model says fully, as the model writes it. The last two formats are equal in the
  // model though written two ways: they are written as the model says.
  EXPECT_EQ(between(styles, "<dxfs", "</dxfs>"),
            "<dxfs count=\"4\"><dxf><font><sz val=\"14\"/></font></dxf>"
            "<dxf><font><b val=\"0\"/><color rgb=\"FFFF0000\"/></font></dxf>"
            "<dxf><font><b/></font><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC7CE\"/>"
            "<bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf>"
            "<dxf><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></dxf></dxfs>");
}

const std::string theme_part =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office\"><a:themeElements>"
    "<a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1></a:clrScheme>"
    "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Aptos Narrow\"/><a:ea typeface=\"Aptos Narrow\"/>"
    "<a:cs typeface=\"Aptos Narrow\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic\"/></a:majorFont><a:minorFont>"
    "<a:latin typeface=\"Aptos\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:gradFill/></a:fillStyleLst></a:fmtScheme>"
    "</a:themeElements></a:theme>";

TEST(Theme, KeptAsReadWhileTheModelsThemeIsUnchanged) {
  Book b = arial_book();
  b.theme = theme_part;
  Workbook wb = opened(b.bytes());
  EXPECT_EQ(wb.theme.major_font, "Aptos Narrow");
  EXPECT_EQ(part(saved(wb), "xl/theme/theme1.xml"), theme_part);
  wb.theme.minor_font = "Cambria";
  const std::string rewritten = part(saved(wb), "xl/theme/theme1.xml");
  EXPECT_NE(rewritten.find("<a:latin typeface=\"Cambria\"/>"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("Yu Gothic"), std::string::npos);
}

TEST(Theme, FontSchemeKeptWhenThePartNeedsOthers) {
  Book b = arial_book();
  b.theme = theme_part;
  std::string bytes = b.bytes();
  // The same package with a relationship from the theme part: the part is written from the model,
  // with its font scheme as read.
  Parts p;
  {
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    for (const std::string& name : pkg->entry_names()) p.emplace_back(name, **pkg->read(name));
  }
  p.emplace_back("xl/theme/_rels/theme1.xml.rels", test::rels_xml({{"rId1", "image", "../media/image1.png"}}));
  p.emplace_back("xl/media/image1.png", "png");
  const Workbook wb = opened(test::zip_parts(p));
  const std::string written = part(saved(wb), "xl/theme/theme1.xml");
  EXPECT_EQ(written.find("gradFill"), std::string::npos);
  EXPECT_NE(written.find("<a:font script=\"Jpan\" typeface=\"Yu Gothic\"/>"), std::string::npos) << written;
  // The scheme as read stays while the theme's Latin faces do, whatever else of the theme changes.
  Workbook recoloured = wb;
  recoloured.theme.colors[4] = 0x123456;
  EXPECT_NE(part(saved(recoloured), "xl/theme/theme1.xml").find("Yu Gothic"), std::string::npos);
  Workbook refaced = wb;
  refaced.theme.minor_font = "Cambria";
  const std::string rewritten = part(saved(refaced), "xl/theme/theme1.xml");
  EXPECT_NE(rewritten.find("<a:latin typeface=\"Cambria\"/>"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("Yu Gothic"), std::string::npos) << rewritten;
}

// A theme part declaring entities keeps nothing as read, neither whole nor its font scheme (whose
// references would then point at nothing): the model's theme is written, with a warning.
TEST(Theme, APartDeclaringEntitiesKeepsNothingAsRead) {
  for (const std::string& prolog : {std::string(), test::long_prolog()})
  for (const bool with_rels : {false, true}) {
    SCOPED_TRACE(testing::Message() << with_rels << " " << prolog.size());
    const std::string declared = "<?xml version=\"1.0\"?>\n" + prolog + "<!DOCTYPE a:theme [<!ENTITY e \"Gothic\">]>" +
                                 theme_part.substr(theme_part.find("<a:theme"));
    Book b = arial_book();
    b.theme = declared;
    const std::string bytes = b.bytes();
    Parts p;
    {
      auto pkg = Package::open(bytes);
      ASSERT_TRUE(pkg);
      for (const std::string& name : pkg->entry_names()) p.emplace_back(name, **pkg->read(name));
    }
    if (with_rels) p.emplace_back("xl/theme/_rels/theme1.xml.rels", test::rels_xml({{"rId1", "image", "../media/image1.png"}}));
    auto r = read_xlsx(test::zip_parts(p));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first.theme.major_font, "Aptos Narrow");
    const auto& warnings = r->second.warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "the theme is saved as the model holds it, not as it came: xl/theme/theme1.xml declares XML "
                        "entities or an outside definition in a <!DOCTYPE>"),
              warnings.end());
    const std::string written = part(saved(r->first), "xl/theme/theme1.xml");
    EXPECT_EQ(written.find("<!DOCTYPE"), std::string::npos) << written;
    EXPECT_EQ(written.find("Yu Gothic"), std::string::npos) << written;
    EXPECT_NE(written.find("<a:latin typeface=\"Aptos Narrow\"/>"), std::string::npos) << written;
  }
}

TEST(TextRuns, KeptForTheCellsThatStillHoldTheirText) {
  Book b;
  b.styles = "<numFmts/><fonts><font/></fonts>" + fills + "<cellXfs><xf/></cellXfs>";
  b.styles.insert(0, "<colors><indexedColors><rgbColor rgb=\"FF112233\"/></indexedColors></colors>");
  const std::string rich = "<r><rPr><b/><sz val=\"12\"/><color indexed=\"0\"/><rFont val=\"Arial\"/></rPr>"
                           "<t xml:space=\"preserve\">bold </t></r><r><t>plain &amp; _x0041_</t></r>";
  b.sst = "<si>" + rich + "</si><si><t>bold plain &amp; _x0041_</t></si><si><t>other</t></si>";
  b.rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
           "<c r=\"D1\" t=\"inlineStr\"><is><r><rPr><i/></rPr><t>in</t></r><r><t>line</t></r></is></c></row>";
  Workbook wb = opened(b.bytes());
  EXPECT_EQ(wb.sheet(0).value(0, 0).as_text(), "bold plain & A");
  // C1 holds the rich text no longer.
  wb.sheet_mut(0)->set_value(0, 2, Value::text("bold plain & A"));
  const std::string sst = part(saved(wb), "xl/sharedStrings.xml");
  const std::string rich_written = "<r><rPr><b/><sz val=\"12\"/><color rgb=\"FF112233\"/><rFont val=\"Arial\"/></rPr>"
                                   "<t xml:space=\"preserve\">bold </t></r><r><t>plain &amp; _x0041_</t></r>";
  // Items in the order cells first name them; the plain text equal to the first formatted one is
  // an item of its own.
  EXPECT_EQ(sst, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
                     std::string(test::ns_main) + "\" count=\"4\" uniqueCount=\"3\"><si>" + rich_written +
                     "</si><si><t>bold plain &amp; A</t></si>"
                     "<si><r><rPr><i/></rPr><t>in</t></r><r><t>line</t></r></si></sst>")
      << sst;
  // Once no cell holds a formatted text, its item is not written.
  wb.sheet_mut(0)->set_value(0, 0, Value::text("bold plain & A"));
  wb.sheet_mut(0)->set_value(0, 3, Value::text("inline"));
  const std::string plain = part(saved(wb), "xl/sharedStrings.xml");
  EXPECT_EQ(plain.find("<r>"), std::string::npos) << plain;
  EXPECT_NE(plain.find("uniqueCount=\"2\""), std::string::npos) << plain;
}

TEST(WorkbookSettings, ReferenceStyleKept) {
  Book b = arial_book();
  b.workbook_extra = "<calcPr calcId=\"191029\" refMode=\"R1C1\"/>";
  const std::string workbook = part(saved(opened(b.bytes())), "xl/workbook.xml");
  EXPECT_NE(workbook.find(" refMode=\"R1C1\""), std::string::npos) << workbook;
  const std::string plain = part(saved(opened(arial_book().bytes())), "xl/workbook.xml");
  EXPECT_EQ(plain.find("refMode"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
