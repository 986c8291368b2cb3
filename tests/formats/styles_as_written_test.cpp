// What a plain save keeps of formats the model holds only in part: gradients, rule fills that
// clear, reading order, font flags, unnamed faces, East Asian date ids, custom table styles and
// blank cells in the default format inside formatted rows and columns.
#include <gtest/gtest.h>

#include <string>

#include "formats/csv/csv.h"
#include "formats/package/xml.h"
#include "styles_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace test::styles;

const std::string one_font = "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>";

// Cell format 1 of a file whose fill 2 is `fill`, on cell A1.
Book book_with_fill(const std::string& fill) {
  Book b;
  b.styles = one_font +
             "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>" +
             fill + "</fills><borders><border/></borders><cellXfs><xf/><xf fillId=\"2\"/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>";
  return b;
}

TEST(FillsAsWritten, AGradientIsShownByItsFirstStopAndSavedAsWritten) {
  const Workbook wb = opened(book_with_fill(
                               "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color indexed=\"2\"/></stop>"
                               "<stop position=\"1\"><color theme=\"4\" tint=\"0.5\"/></stop></gradientFill></fill>")
                               .bytes());
  const Fill& fill = wb.styles.get(cell_at(wb, "A1")->style).fill;
  EXPECT_EQ(fill.pattern(), PatternType::Solid);
  EXPECT_EQ(fill.fg(), Color::rgb(0xFF0000));
  // The palette is not written, so its colour is written out.
  const std::string gradient = "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color rgb=\"FFFF0000\"/></stop>"
                               "<stop position=\"1\"><color theme=\"4\" tint=\"0.5\"/></stop></gradientFill></fill>";
  const std::string bytes = saved(wb);
  EXPECT_NE(part(bytes, "xl/styles.xml").find(gradient), std::string::npos) << part(bytes, "xl/styles.xml");
  EXPECT_EQ(opened(bytes).styles.get(cell_at(opened(bytes), "A1")->style), wb.styles.get(cell_at(wb, "A1")->style));

  // A fill set on the cell replaces the gradient; a change elsewhere in the format keeps it.
  Workbook changed = wb;
  const StyleId bold = changed.styles.derive(cell_at(wb, "A1")->style, [](Style& s) { s.font.bold = true; });
  const StyleId blue = changed.styles.derive(cell_at(wb, "A1")->style, [](Style& s) { s.fill.set_fg(Color::rgb(0x0000FF)); });
  changed.sheet_mut(0)->set_style(0, 1, bold);
  changed.sheet_mut(0)->set_style(0, 0, blue);
  const std::string styles = part(saved(changed), "xl/styles.xml");
  EXPECT_NE(styles.find(gradient), std::string::npos) << styles;
  EXPECT_NE(styles.find("<patternFill patternType=\"solid\"><fgColor rgb=\"FF0000FF\"/>"), std::string::npos) << styles;
}

// Rules whose formats set a fill, clear the cell's fill, or leave it alone.
TEST(FillsAsWritten, ARuleThatClearsTheFillKeepsClearingIt) {
  Book b = book_with_fill("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC000\"/></patternFill></fill>");
  b.styles += "<dxfs><dxf><fill><patternFill patternType=\"none\"><bgColor auto=\"1\"/></patternFill></fill></dxf>"
              "<dxf><font><b/></font></dxf>"
              "<dxf><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>";
  for (int i = 0; i < 3; ++i)
    b.after_rows += "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" dxfId=\"" + std::to_string(i) +
                    "\" priority=\"" + std::to_string(i + 1) + "\"><formula>TRUE</formula></cfRule></conditionalFormatting>";
  const Workbook wb = opened(b.bytes());
  ASSERT_EQ(wb.sheet(0).cond_formats.size(), 3u);
  const std::string styles = part(saved(wb), "xl/styles.xml");
  EXPECT_EQ(between(styles, "<dxfs", "</dxfs>"),
            "<dxfs count=\"3\"><dxf><fill><patternFill patternType=\"none\"/></fill></dxf><dxf><font><b/></font></dxf>"
            "<dxf><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC7CE\"/><bgColor rgb=\"FFFFC7CE\"/>"
            "</patternFill></fill></dxf></dxfs>");
}

// Alignment and font settings the model has no field for, and a font without a face name.
TEST(FormatsAsWritten, SettingsTheModelDoesNotHoldAreWrittenAsRead) {
  Book b;
  b.styles = "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><outline/><shadow val=\"1\"/>"
             "<sz val=\"12\"/><color theme=\"1\"/><name val=\"Arial\"/></font><font><b/><sz val=\"10\"/><color theme=\"1\"/></font></fonts>" +
             fills +
             "<cellXfs><xf/><xf><alignment horizontal=\"right\" readingOrder=\"2\"/></xf>"
             "<xf><alignment horizontal=\"distributed\" justifyLastLine=\"1\"/></xf><xf fontId=\"1\"/><xf fontId=\"2\"/>"
             "</cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c><c r=\"C1\" s=\"3\"><v>3</v></c>"
           "<c r=\"D1\" s=\"4\"><v>4</v></c></row>";
  const Workbook wb = opened(b.bytes());
  const auto style = [&](const Workbook& w, const char* at) { return w.styles.get(cell_at(w, at)->style); };
  EXPECT_EQ(style(wb, "A1").align.h, HAlign::Right);
  EXPECT_EQ(style(wb, "C1").font.name, "Arial");
  EXPECT_EQ(style(wb, "D1").font.name, "");
  const std::string bytes = saved(wb);
  const std::string styles = part(bytes, "xl/styles.xml");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"right to left", "<alignment horizontal=\"right\" readingOrder=\"2\"/>"},
      {"justify last line", "<alignment horizontal=\"distributed\" justifyLastLine=\"1\"/>"},
      {"outline and shadow", "<font><outline/><shadow/><sz val=\"12\"/><color theme=\"1\"/><name val=\"Arial\"/>"},
      {"no face", "<font><b/><sz val=\"10\"/><color theme=\"1\"/></font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(styles.find(c.text), std::string::npos) << styles;
  }
  const Workbook back = opened(bytes);
  for (const char* at : {"A1", "B1", "C1", "D1"}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(style(back, at), style(wb, at));
  }
  // A change to another setting of the format keeps them.
  Workbook changed = wb;
  changed.sheet_mut(0)->set_style(
      0, 2, changed.styles.derive(cell_at(wb, "C1")->style, [](Style& s) { s.font.italic = true; }));
  EXPECT_NE(part(saved(changed), "xl/styles.xml").find("<font><i/><outline/><shadow/>"), std::string::npos);
}

// A default format whose font names no face: its cells keep the unnamed font, while font 0 and
// the Normal style, in whose face readers measure the workbook, name one.
TEST(FormatsAsWritten, TheNormalStyleNamesAFaceWhereTheDefaultFormatNamesNone) {
  Book b;
  b.styles = "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font/></fonts>" + fills +
             "<cellXfs><xf fontId=\"1\"/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const Workbook wb = opened(b.bytes());
  EXPECT_EQ(wb.styles.get(0).font.name, "");
  const std::string styles = part(saved(wb), "xl/styles.xml");
  EXPECT_EQ(between(styles, "<fonts", "</fonts>"),
            "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
            "</font><font><sz val=\"11\"/></font></fonts>");
  EXPECT_NE(styles.find("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"1\""), std::string::npos) << styles;
}

// Built-in ids 27 to 36 and 50 to 58 have no code in the file format: their cells show a date or
// a time here, and keep their id in a save.
TEST(NumberFormats, EastAsianDateIdsAreShownAsDatesAndKeptById) {
  Book b;
  b.styles = one_font + fills + "<cellXfs><xf/><xf numFmtId=\"57\"/><xf numFmtId=\"32\"/></cellXfs>";
  b.rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44315</v></c><c r=\"B1\" s=\"2\"><v>0.75</v></c></row>";
  const Workbook wb = opened(b.bytes());
  const NumFmt& date = wb.styles.get(cell_at(wb, "A1")->style).num_fmt;
  EXPECT_EQ(date.text(), "m/d/yyyy");
  EXPECT_EQ(date.file_id(), 57u);
  auto csv = write_csv(wb, wb.sheet(0), ',');
  ASSERT_TRUE(csv);
  EXPECT_EQ(*csv, "4/29/2021,18:00\r\n");

  const std::string bytes = saved(wb);
  const std::string styles = part(bytes, "xl/styles.xml");
  EXPECT_NE(styles.find("<xf numFmtId=\"57\" fontId=\"0\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<xf numFmtId=\"32\" fontId=\"0\""), std::string::npos) << styles;
  EXPECT_EQ(styles.find("<numFmts"), std::string::npos) << styles;
  EXPECT_EQ(opened(bytes).styles.get(cell_at(opened(bytes), "A1")->style).num_fmt, date);

  // A format chosen by a command is named by its code again.
  Workbook changed = wb;
  changed.sheet_mut(0)->set_style(0, 0, changed.styles.derive(0, [](Style& s) { s.num_fmt = NumFmt("m/d/yyyy"); }));
  changed.sheet_mut(0)->set_style(0, 1, 0);
  EXPECT_NE(part(saved(changed), "xl/styles.xml").find("<xf numFmtId=\"14\""), std::string::npos);
}

// A custom table style keeps its formats, numbered after the ones conditional formats use.
TEST(TableStyles, CustomStylesAreKeptWithTheirFormats) {
  Book b;
  b.styles = one_font + fills +
             "<cellXfs><xf/></cellXfs><dxfs><dxf><border><left/><vertical style=\"thin\"/></border></dxf>"
             "<dxf><fill><patternFill patternType=\"solid\"><fgColor indexed=\"5\"/></patternFill></fill></dxf>"
             "<dxf><font><b/><color rgb=\"FF00B050\"/></font></dxf></dxfs>"
             "<tableStyles count=\"1\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\">"
             "<tableStyle name=\"Budget &amp; more\" pivot=\"0\" count=\"3\">"
             "<tableStyleElement type=\"wholeTable\" dxfId=\"0\"/><tableStyleElement type=\"headerRow\" dxfId=\"2\"/>"
             "<tableStyleElement type=\"firstRowStripe\" dxfId=\"9\"/></tableStyle></tableStyles>";
  b.rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
  b.after_rows = "<conditionalFormatting sqref=\"A2\"><cfRule type=\"expression\" dxfId=\"2\" priority=\"1\">"
                 "<formula>TRUE</formula></cfRule></conditionalFormatting><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>";
  b.sheet_rels = {{"rId1", "table", "../tables/table1.xml"}};
  b.extra_parts = {{"xl/tables/table1.xml",
                    std::string("<table xmlns=\"") + test::ns_main + "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\">"
                    "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Item\"/></tableColumns>"
                    "<tableStyleInfo name=\"Budget &amp; more\" showRowStripes=\"1\"/></table>"}};
  const Workbook wb = opened(b.bytes());
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const std::string bytes = saved(wb);
  const std::string styles = part(bytes, "xl/styles.xml");
  // The rule's format first, then the style's two as written (the palette colour written out); a
  // format the file lacks is none.
  EXPECT_EQ(between(styles, "<dxfs", "</tableStyles>"),
            "<dxfs count=\"3\"><dxf><font><b/><color rgb=\"FF00B050\"/></font></dxf>"
            "<dxf><border><left/><vertical style=\"thin\"/></border></dxf><dxf><font><b/><color rgb=\"FF00B050\"/>"
            "</font></dxf></dxfs><tableStyles count=\"1\" defaultTableStyle=\"TableStyleMedium9\" "
            "defaultPivotStyle=\"PivotStyleLight16\"><tableStyle name=\"Budget &amp; more\" pivot=\"0\" count=\"3\">"
            "<tableStyleElement type=\"wholeTable\" dxfId=\"1\"/><tableStyleElement type=\"headerRow\" dxfId=\"2\"/>"
            "<tableStyleElement type=\"firstRowStripe\"/></tableStyle></tableStyles>");
  EXPECT_NE(part(bytes, "xl/tables/table1.xml").find("<tableStyleInfo name=\"Budget &amp; more\""), std::string::npos);
  // Saved again, the styles come back the same.
  EXPECT_EQ(between(part(saved(opened(bytes)), "xl/styles.xml"), "<dxfs", "</tableStyles>"),
            between(styles, "<dxfs", "</tableStyles>"));
}

// Blank cells stored in the default format inside a formatted row or column show the default
// format; the row's or column's shows only where no cell is stored.
TEST(BlankCells, InTheDefaultFormatInsideFormattedLinesAreKept) {
  Book b;
  b.styles = one_font + fills.substr(0, fills.find("<borders>")) +
             "<borders><border/><border><left style=\"thin\"/></border></borders>"
             "<cellXfs><xf/><xf borderId=\"1\"/><xf/></cellXfs>";
  b.before_rows = "<cols><col min=\"1\" max=\"1\" width=\"9\" style=\"1\"/></cols>";
  b.rows = "<row r=\"1\" s=\"1\" customFormat=\"1\"><c r=\"B1\"/><c r=\"C1\" s=\"1\"/></row>"
           "<row r=\"2\"><c r=\"A2\" s=\"2\"/><c r=\"B2\"/></row>";
  const Workbook wb = opened(b.bytes());
  const Sheet& sheet = wb.sheet(0);
  ASSERT_NE(cell_at(wb, "B1"), nullptr);
  ASSERT_NE(cell_at(wb, "A2"), nullptr);
  EXPECT_EQ(cell_at(wb, "B2"), nullptr);  // nothing around it shows another format
  EXPECT_EQ(wb.styles.get(sheet.style_id(0, 1)), wb.styles.get(0));
  EXPECT_EQ(wb.styles.get(sheet.style_id(1, 0)), wb.styles.get(0));
  EXPECT_EQ(wb.styles.get(sheet.style_id(0, 3)).borders.left.style, BorderStyle::Thin);
  // A style interned afresh is still style 0.
  Workbook edited = wb;
  EXPECT_EQ(edited.styles.intern(Style(wb.styles.get(0))), 0u);

  // Readers disagree on a cell that names no format in a formatted row (the default, or the
  // row's): it is written naming none again. One that names a format names one equal to the default.
  const std::string bytes = saved(wb);
  const std::string sheet_part = part(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet_part.find("<c r=\"B1\"/>"), std::string::npos) << sheet_part;
  const auto a2 = sheet_part.find("<c r=\"A2\" s=\"");
  ASSERT_NE(a2, std::string::npos) << sheet_part;
  const std::string a2_style = sheet_part.substr(a2 + 13, sheet_part.find('"', a2 + 13) - a2 - 13);
  EXPECT_NE(a2_style, "0");
  const Workbook back = opened(bytes);
  for (const char* at : {"B1", "A2"}) {
    SCOPED_TRACE(at);
    ASSERT_NE(cell_at(back, at), nullptr);
    EXPECT_EQ(back.styles.get(cell_at(back, at)->style), back.styles.get(0));
  }
  EXPECT_EQ(cell_at(back, "B2"), nullptr);
  EXPECT_EQ(back.styles.size(), wb.styles.size());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
