// The workbook writer: package layout, golden part texts, and style tables that survive a round trip.
#include "formats/xlsx/xlsx_write.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/package/package.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/styles/theme_part.h"
#include "formats/xlsx/workbook/workbook_part.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The declaration with its trailing newline opens the expected part texts. They are compared
// whole, so one changed byte in the writer's prologue makes nearly every golden test here fail at
// once.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves two ways: as the value of xmlns:r in the workbook and sheet parts, and as the stem of the
// relationship types, where "/worksheet", "/styles" and the like are appended.
const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The page margins and setup every sheet carries.
const std::string page_defaults =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/><pageSetup orientation=\"portrait\"/>";

// Holds the saved bytes, and each call opens the package from them again. Failures come back as
// marker texts, not as errors, so a failed comparison shows what went wrong and the test can go
// on.
struct Saved {
  std::string bytes;
  std::string part(const std::string& name) const {
    auto pkg = Package::open(bytes);
    if (!pkg) return "(no package)";
    auto text = pkg->read(name);
    // Two levels are checked before the text is reached: the read itself may fail, or it may
    // succeed and find no such part. Both give "(missing)", so a test that expects an absent part
    // can't tell the two apart.
    return text && *text ? **text : "(missing)";
  }
  // The names keep the order the package reports, which lets a test pin the order of the entries
  // and not just their presence.
  std::vector<std::string> names() const {
    auto pkg = Package::open(bytes);
    return pkg ? pkg->entry_names() : std::vector<std::string>{};
  }
};

// The check is non-fatal: a failed write is reported with its error text, and the caller gets
// empty bytes instead of a null result being dereferenced. Tests of an expected refusal call
// write_xlsx directly, since going through here would count the refusal as a failure.
Saved save(const Workbook& wb, XlsxKind kind = XlsxKind::Workbook) {
  auto r = write_xlsx_as(wb, kind);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return Saved{r ? *r : std::string()};
}

// A default workbook already has one sheet, Sheet1, so this is the smallest package a successful
// write is expected to give. The golden texts below must agree with each other as well as with the
// writer: ids, targets and part names refer across parts.
TEST(XlsxWrite, MinimalPackageLayout) {
  const Saved s = save(Workbook());
  EXPECT_EQ(s.names(), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                                 "docProps/app.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                                 "xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/theme/theme1.xml",
                                                 "xl/sharedStrings.xml"}));
  const std::string r = "<Relationship Id=\"";
  // Ids are numbered with the sheets first, then styles, theme and shared strings. With one sheet
  // those are rId1 and rId2 to rId4, and the sheet element in workbook.xml has to name the same
  // rId1 or the sheet can't be found.
  EXPECT_EQ(s.part("xl/_rels/workbook.xml.rels"),
            decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + r +
                "rId1\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" + r + "rId2\" Type=\"" +
                rel_ns + "/styles\" Target=\"styles.xml\"/>" + r + "rId3\" Type=\"" + rel_ns +
                "/theme\" Target=\"theme/theme1.xml\"/>" + r + "rId4\" Type=\"" + rel_ns +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
  EXPECT_EQ(s.part("xl/workbook.xml"),
            decl + "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + rel_ns +
                "\"><workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"Sheet1\" "
                "sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>");
  // The string part is written even when no cell holds text, because the relationships above
  // already point to it. Its empty root keeps separate start and end tags, as sheetData does
  // below, and an exact comparison would reject a self-closed form.
  EXPECT_EQ(s.part("xl/sharedStrings.xml"), decl + "<sst xmlns=\"" + main_ns + "\" count=\"0\" uniqueCount=\"0\"></sst>");
  // A sheet without cells still reports A1 as its dimension and selection, never an empty range.
  EXPECT_EQ(s.part("xl/worksheets/sheet1.xml"),
            decl + "<worksheet xmlns=\"" + main_ns + "\" xmlns:r=\"" + rel_ns +
                "\"><dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><selection "
                "activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
                "<sheetData></sheetData>" + page_defaults + "</worksheet>");
  // Every part written has its content type declared.
  const std::string types = s.part("[Content_Types].xml");
  for (const char* part : {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "/xl/styles.xml", "/xl/theme/theme1.xml",
                           "/xl/sharedStrings.xml", "/docProps/core.xml", "/docProps/app.xml"})
    EXPECT_NE(types.find(std::string("PartName=\"") + part + "\""), std::string::npos) << part;
}

// Indices start at 0 and the lists depend on each other: the one cell format points to font, fill
// and border 0 and, through xfId, to the base format 0 that "Normal" names. Two fills are expected
// though only the first is used, since Excel reserves the first two places for none and gray125.
TEST(XlsxWrite, StylesOfANewWorkbook) {
  NumFmts nf;
  EXPECT_EQ(write_styles(Workbook(), {}, nf),
            decl + "<styleSheet xmlns=\"" + main_ns +
                "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family "
                "val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
                "<patternFill patternType=\"gray125\"/></fill></fills><borders "
                "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
                "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs "
                "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles><dxfs "
                "count=\"0\"></dxfs><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
                "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
}

// Covers the pieces that write_styles output is made of, each on its own: the numbering of format
// codes, the list of differential formats, and the short XML forms of fonts, fills and colours.
TEST(XlsxWrite, NumberFormatIdsAndDifferentialFormats) {
  NumFmts nf;
  EXPECT_EQ(nf.id("General"), 0u);
  EXPECT_EQ(nf.id("0.00"), 2u);
  // A code without a built-in id takes the next free number from 164 up, in order of first
  // request. Asking for "0.000" twice gives 165 both times, so a repeated code uses up no number.
  EXPECT_EQ(nf.id("\"$\"#,##0_);\\(\"$\"#,##0\\)"), 164u);
  EXPECT_EQ(nf.id("0.000"), 165u);
  EXPECT_EQ(nf.id("0.000"), 165u);
  // The accounting formats keep their ids and are written out, in the order of the ids.
  const std::string acct = "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
  const std::string comma = "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
  EXPECT_EQ(nf.id(acct), 44u);
  EXPECT_EQ(nf.id(comma), 41u);
  EXPECT_EQ(nf.id(acct), 44u);
  // The two accounting formats took 44 and 41 and left the running number alone, so the next new
  // code gets 166, not 168.
  EXPECT_EQ(nf.id("0.0000"), 166u);
  using Listed = std::vector<std::pair<std::uint32_t, std::string>>;
  // The list is sorted by id, not by request: 164 was handed out before 44, and 44 before 41, yet
  // 41 comes first. "General" and "0.00" are absent, because their ids need no code in the file.
  EXPECT_EQ(nf.custom(), (Listed{{41, comma}, {44, acct}, {164, "\"$\"#,##0_);\\(\"$\"#,##0\\)"}, {165, "0.000"},
                                 {166, "0.0000"}}));
  std::vector<Style> dxfs;
  Style a, b;
  a.font.bold = true;
  b.fill = Fill{PatternType::Solid, Color::rgb(0x00FF00), Color()};
  // An unseen style is appended and its index returned, while an equal one gives the earlier
  // index. The third call therefore returns 0 and leaves the list at two entries.
  EXPECT_EQ(dxf_id(dxfs, a), 0u);
  EXPECT_EQ(dxf_id(dxfs, b), 1u);
  EXPECT_EQ(dxf_id(dxfs, a), 0u);
  Font red;
  red.bold = true;
  red.color = Color::rgb(0xFF0000);
  // In the differential form only what the font sets is written. Size, name and family, which the
  // full form in StylesOfANewWorkbook carries, are left out, so a conditional format wouldn't
  // override them in the cell.
  EXPECT_EQ(font_xml(red, true), "<font><b/><color rgb=\"FFFF0000\"/></font>");
  // The background colour of b is unset, yet bgColor is written with the pattern colour. Excel
  // takes a solid differential fill from bgColor, so fgColor alone wouldn't show.
  EXPECT_EQ(fill_xml(b.fill, true),
            "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/><bgColor rgb=\"FF00FF00\"/>"
            "</patternFill></fill>");
  // Tints are held as whole thousandths and written as a fraction: -250 becomes -0.25.
  EXPECT_EQ(color_attrs(Color::theme(4, -250)), "theme=\"4\" tint=\"-0.25\"");
}

// The expected text is assembled from repeated pieces because the fill, line, effect and
// background lists hold three entries each, the least that DrawingML accepts in a format scheme.
TEST(XlsxWrite, DefaultTheme) {
  const std::string solid = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  std::string expected = decl +
                         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Craft\">"
                         "<a:themeElements><a:clrScheme name=\"Craft\">"
                         "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
                         "<a:dk2><a:srgbClr val=\"0E2841\"/></a:dk2><a:lt2><a:srgbClr val=\"E8E8E8\"/></a:lt2>"
                         "<a:accent1><a:srgbClr val=\"156082\"/></a:accent1><a:accent2><a:srgbClr val=\"E97132\"/></a:accent2>"
                         "<a:accent3><a:srgbClr val=\"196B24\"/></a:accent3><a:accent4><a:srgbClr val=\"0F9ED5\"/></a:accent4>"
                         "<a:accent5><a:srgbClr val=\"A02B93\"/></a:accent5><a:accent6><a:srgbClr val=\"4EA72E\"/></a:accent6>"
                         "<a:hlink><a:srgbClr val=\"467886\"/></a:hlink><a:folHlink><a:srgbClr val=\"96607D\"/></a:folHlink>"
                         "</a:clrScheme><a:fontScheme name=\"Craft\">"
                         "<a:majorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
                         "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
                         "</a:fontScheme><a:fmtScheme name=\"Craft\"><a:fillStyleLst>" +
                         solid + solid + solid + "</a:fillStyleLst><a:lnStyleLst>";
  // Line widths are in EMU, 12700 to the point, so the three lines are 0.5, 1 and 1.5 points wide.
  for (const char* w : {"6350", "12700", "19050"})
    expected += std::string("<a:ln w=\"") + w + "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">" + solid +
                "<a:prstDash val=\"solid\"/></a:ln>";
  expected += "</a:lnStyleLst><a:effectStyleLst>";
  for (int i = 0; i < 3; ++i) expected += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  expected += "</a:effectStyleLst><a:bgFillStyleLst>" + solid + solid + solid +
              "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  EXPECT_EQ(write_theme(Theme()), expected);

  // Only the minor font is changed and the major one keeps its default, so a reader that took one
  // for the other would fail the comparison, as would one that lost the name or the colour.
  Theme t;
  t.name = "Mine";
  t.colors[4] = 0x123456;
  t.minor_font = "Arial";
  auto root = xml::parse(write_theme(t));
  ASSERT_TRUE(root);
  EXPECT_EQ(read_theme(*root), t);
}

// A sheet and a string table of several megabytes are compressed while they are written: the
// parts read back exactly as the whole texts, and as many distinct texts as cells keep their order.
TEST(XlsxWrite, LargePartsWrittenInPieces) {
  // Each of the 60,000 rows gets a number, a text and a formula with its value, which makes the
  // 180,000 cells counted after reading back.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 60'000; ++r) {
    s->cells.set(r, 0, Cell(Value::number(r * 0.37)));
    // The texts repeat after 40,000 rows, so the last 20,000 rows must find positions given long
    // before. Where k % 7 is 3 the text holds an ampersand and needs escaping, which mixes both
    // kinds throughout the table. Row 59,995 gives k = 19,995, and 19,995 % 7 is 3, hence the " &
    // more" expected at the end.
    const std::uint32_t k = r % 40'000;
    s->cells.set(r, 1, Cell(Value::text("item " + std::to_string(k) + (k % 7 == 3 ? " & more" : ""))));
    Cell f = Cell::with_formula(Formula("A" + std::to_string(r + 1) + "*2"));
    f.value = Value::number(r * 0.74);
    s->cells.set(r, 2, f);
  }
  BookOut whole;
  // Builds the sheet as one text in memory and gathers its shared strings in whole, to serve as
  // the reference for the parts read from the saved package.
  const auto [text, rels] = write_sheet(wb, 0, true, whole);
  // Guards the premise of the test: if the sheet were not longer than several chunks, it could
  // pass without the text ever being split. Raising the chunk size may call for more rows.
  ASSERT_GT(text.size(), 3 * ZipDeflate::chunk);
  ASSERT_EQ(whole.sst.size(), 40'000u);
  EXPECT_EQ(whole.sst.text(39'999), "item 39999");
  const Saved saved = save(wb);
  // Compared inside EXPECT_TRUE, so a mismatch reports a plain false and doesn't print megabytes
  // of XML.
  EXPECT_TRUE(saved.part("xl/worksheets/sheet1.xml") == text);
  EXPECT_TRUE(saved.part("xl/sharedStrings.xml") == whole.sst.xml());
  auto back = read_xlsx(saved.bytes);
  ASSERT_TRUE(back);
  const Sheet& read = back->first.sheet(0);
  EXPECT_EQ(read.cells.len(), 180'000u);
  EXPECT_EQ(read.value(59'999, 1), Value::text("item 19999"));
  EXPECT_EQ(read.value(59'995, 1), Value::text("item 19995 & more"));
}

// A text keeps its first position whether it comes again as the same shared text, as an equal
// text elsewhere or by value; texts that live only for one call never find another's position.
TEST(SharedStrings, OnePositionPerText) {
  // Both forms of index share one numbering: a text first given by pointer is found by value and
  // the other way round, as "alpha" and "beta" show.
  Sst sst;
  const auto alpha = std::make_shared<const std::string>("alpha");
  EXPECT_EQ(sst.index(alpha), 0u);
  EXPECT_EQ(sst.index(alpha), 0u);
  EXPECT_EQ(sst.index(std::make_shared<const std::string>("alpha")), 0u);
  EXPECT_EQ(sst.index("beta"), 1u);
  EXPECT_EQ(sst.index(std::make_shared<const std::string>("beta")), 1u);
  EXPECT_EQ(sst.index("alpha"), 0u);
  for (std::uint32_t i = 0; i < 5000; ++i)
    ASSERT_EQ(sst.index(std::make_shared<const std::string>("t" + std::to_string(i))), 2u + i);
  EXPECT_EQ(sst.index(alpha), 0u);
  // The count rises with every call, the size only with new texts. Six calls come before the loop,
  // 5000 in it and one after, which makes 5007; the distinct texts are "alpha", "beta" and the
  // 5000 of the loop, 5002. Hence position 4999 holds "t4997".
  EXPECT_EQ(sst.count(), 5007u);
  ASSERT_EQ(sst.size(), 5002u);
  EXPECT_EQ(sst.text(4999), "t4997");
  // A text let go after its call may leave its address to a different text.
  for (std::uint32_t i = 0; i < 200; ++i) {
    // Each temporary string is freed when its call ends, so "n0" may be allocated just where
    // "beta" was. A lookup that trusted the address alone would then answer 1 instead of 5002.
    EXPECT_EQ(sst.index(std::make_shared<const std::string>("beta")), 1u);
    ASSERT_EQ(sst.index(std::make_shared<const std::string>("n" + std::to_string(i))), 5002u + i);
  }
}

// Texts that differ only in length, in a zero or a high byte, or around the length up to which
// a text is compared within the table, each keep a position of their own, also as the table grows.
TEST(SharedStrings, NearTextsApart) {
  // The explicit lengths keep zero bytes that a plain literal would end at. "a" and "a" with a
  // zero after it then differ in length alone, which shows up any comparison that pads short texts
  // with zeros and ignores the length.
  std::vector<std::string> texts = {"", std::string(1, '\0'), std::string(2, '\0'), "a", std::string("a\0", 2),
                                    std::string("\0a", 2), "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                    "abcdefg", "abcdefgh", "abcdefgh\0", "abcdefgi", "bcdefgh"};
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i * 7919);
    texts.push_back(n);                            // up to seven bytes
    texts.push_back(n + std::string(8, 'x'));      // longer
    // Bytes of 0x80 are negative where char is signed, so this form catches hashing or packing
    // that lets the sign spread into neighbouring bytes. It gives the same few texts many times
    // over.
    texts.push_back(std::string(7 - n.size() % 7, '\x80') + n.substr(0, 1));
  }
  // Sorting and removing repeats makes each text's place in the vector its expected position in
  // the table. A repeat left in would return its earlier position and shift every later one.
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  Sst sst;
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(sst.index(std::string_view(texts[i])), i) << i;
  // A second pass once the table has reached its full size: each text must still be found at its
  // first position, through a fresh pointer as well as by view, and the unchanged size shows that
  // nothing was added again.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(sst.index(std::make_shared<const std::string>(texts[i])), i) << i;
    ASSERT_EQ(sst.index(std::string_view(texts[i])), i) << i;
  }
  EXPECT_EQ(sst.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(sst.text(i), texts[i]);
}

// Texts with nothing to escape are written as they are; any other goes the escaping way.
TEST(SharedStrings, PartText) {
  // The expected text shows where each rule applies. Spaces at either end and a line feed bring
  // xml:space="preserve", but a tab inside doesn't. A carriage return goes out as a character
  // reference, since an XML parser would turn a raw one into a line feed. In "x_x0041_y" the first
  // underscore is escaped, or the text would be read back as "xAy". Quotes stay bare, being
  // harmless in element text.
  Sst sst;
  for (const char* t : {"plain text", "", " lead", "trail ", "a&b<c>", "x_x0041_y", "caf\xC3\xA9", "tab\there",
                        "line\nfeed", "cr\rhere", "q\"uote'"})
    sst.index(std::string_view(t));
  EXPECT_EQ(sst.xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + main_ns +
                           "\" count=\"11\" uniqueCount=\"11\"><si><t>plain text</t></si><si><t></t></si>"
                           "<si><t xml:space=\"preserve\"> lead</t></si><si><t xml:space=\"preserve\">trail </t></si>"
                           "<si><t>a&amp;b&lt;c&gt;</t></si><si><t>x_x005F_x0041_y</t></si><si><t>caf\xC3\xA9</t></si>"
                           "<si><t>tab\there</t></si><si><t xml:space=\"preserve\">line\nfeed</t></si>"
                           "<si><t>cr&#13;here</t></si><si><t>q\"uote'</t></si></sst>");
}

// Puts one cell of each awkward kind into a small grid and pins the sheet, string table and
// calculation settings that follow from it.
TEST(XlsxWrite, CellsAndSharedStrings) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->cells.set(0, 0, Cell(Value::number(1)));
  s->cells.set(0, 1, Cell(Value::text("a")));
  // Differs from B1 in case only and must get a string of its own: the table compares exactly.
  s->cells.set(0, 2, Cell(Value::text("A")));
  s->cells.set(1, 1, Cell(Value::text("a")));
  Cell f = Cell::with_formula(Formula("SUM(A1)"));
  // A text result of a formula is written in the cell itself with t="str" and never enters the
  // string table. That is why the table counts three uses and two texts, from B1, C1 and B2.
  f.value = Value::text("a<b");
  s->cells.set(1, 0, f);
  // This formula has no value yet, so its cell is written without a v element. The workbook part
  // checked at the end asks for a full calculation on load; the workbook without formulas in
  // MinimalPackageLayout doesn't.
  s->cells.set(1, 2, Cell::with_formula(Formula("A1+1")));
  // Neither error is written under its own name. A spill error goes out as #VALUE! with vm="1" to
  // mark it, and a circular reference as the plain number 0.
  s->cells.set(2, 0, Cell(Value::error(CellError::Spill)));
  s->cells.set(2, 1, Cell(Value::error(CellError::Circ)));
  LineInfo tall;
  // Sizes are held in pixels and written in points at three quarters: 30 gives ht="22.5". Row
  // index 3 is row 4 in the file. It holds no cell, so the dimension still ends at C3.
  tall.size = 30.0f;
  s->rows[3] = tall;
  // A row record that holds nothing but defaults leaves no trace: no row 5 is expected.
  LineInfo plain;
  s->rows[4] = plain;
  const Saved saved = save(wb);
  EXPECT_EQ(saved.part("xl/worksheets/sheet1.xml"),
            decl + "<worksheet xmlns=\"" + main_ns + "\" xmlns:r=\"" + rel_ns +
                "\"><dimension ref=\"A1:C3\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><selection "
                "activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
                "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" "
                "t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"str\"><f>SUM(A1)</f><v>a&lt;b</v></c><c "
                "r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\"><f>A1+1</f></c></row><row r=\"3\"><c r=\"A3\" "
                "t=\"e\" vm=\"1\"><v>#VALUE!</v></c><c r=\"B3\"><v>0</v></c></row><row r=\"4\" ht=\"22.5\"/></sheetData>" +
                page_defaults + "</worksheet>");
  EXPECT_EQ(saved.part("xl/sharedStrings.xml"), decl + "<sst xmlns=\"" + main_ns +
                                                    "\" count=\"3\" uniqueCount=\"2\"><si><t>a</t></si><si><t>A</t>"
                                                    "</si></sst>");
  EXPECT_NE(saved.part("xl/workbook.xml").find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"), std::string::npos);
}

// Readers that show cached values without calculating see every cell of an array block: the
// corner carries the formula and its value, the other cells their values alone.
TEST(XlsxWrite, ArrayBlockCellsCarryTheirValues) {
  // Sets up by hand what a calculation would leave, for both kinds of block: an array formula with
  // a fixed range in A1:B1 and one that spills by itself in A3:A4. The values beside each corner
  // live in spilled_values and not in cells, so the writer has to merge the two.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  Formula legacy("TRANSPOSE(D1:D2)");
  legacy.array = RangeRef::parse("A1:B1");
  Cell corner = Cell::with_formula(legacy);
  corner.value = Value::text("x");
  s->cells.set(0, 0, corner);
  // What a calculation leaves: the block's area and the values shown beside the corner.
  s->spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:B1");
  s->spilled_values[CellRef{0, 1}] = Value::number(2);
  Cell dynamic = Cell::with_formula(Formula("SEQUENCE(2)"));
  dynamic.value = Value::number(1);
  s->cells.set(2, 0, dynamic);
  s->spill_ranges[CellRef{2, 0}] = *RangeRef::parse("A3:A4");
  s->spilled_values[CellRef{3, 0}] = Value::error(CellError::NA);
  const std::string xml = save(wb).part("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<row r=\"1\"><c r=\"A1\" t=\"str\"><f t=\"array\" ref=\"A1:B1\">TRANSPOSE(D1:D2)</f>"
                     "<v>x</v></c><c r=\"B1\"><v>2</v></c></row>"),
            std::string::npos)
      << xml;
  // Row 4 has no stored cell at all and exists in the file only because of the spilled value,
  // which is written with the type its own value calls for, here an error.
  EXPECT_NE(xml.find("<row r=\"4\"><c r=\"A4\" t=\"e\"><v>#N/A</v></c></row>"), std::string::npos) << xml;
  // Reading back keeps the block whole: the corner holds the formula, the next calculation the rest.
  auto back = read_xlsx(save(wb).bytes);
  ASSERT_TRUE(back);
  const Sheet& b = back->first.sheet(0);
  ASSERT_TRUE(b.cell(0, 0) && b.cell(0, 0)->formula);
  EXPECT_EQ(b.cell(0, 0)->formula->array, RangeRef::parse("A1:B1"));
  // B1 and A4 were in the file with values but must not become cells. If they did, they would
  // stand as constants inside the block.
  EXPECT_EQ(b.cell(0, 1), nullptr);
  EXPECT_EQ(b.cell(3, 0), nullptr);
}

// Combines settings that need adjusting on the way out: a hidden active sheet, clashing names, a
// name for a sheet that doesn't exist, and reversed print titles.
TEST(XlsxWrite, WorkbookPartSettings) {
  Workbook wb;
  wb.sheets.push_back(std::make_shared<const Sheet>(Sheet("Hidden")));
  wb.sheets.push_back(std::make_shared<const Sheet>(Sheet("My Sheet")));
  wb.sheet_mut(0)->visibility = Visibility::Hidden;
  wb.sheet_mut(1)->visibility = Visibility::VeryHidden;
  // Sheet 1 is very hidden and sheet 0 hidden, so the file can't open on either; activeTab moves
  // to 2, the one visible sheet.
  wb.active_sheet = 1;
  wb.calc.iterative = true;
  wb.protected_structure = true;
  wb.names.push_back(DefinedName{"Rate", std::nullopt, "Sheet1!A1", "", false});
  // Names are compared without regard to case within a scope, so "RATE" is dropped in favour of
  // the earlier "Rate". The "rate" that follows is kept because it belongs to sheet 1. "Far" is
  // left out, as index 5 is past the three sheets.
  wb.names.push_back(DefinedName{"RATE", std::nullopt, "2", "", false});
  wb.names.push_back(DefinedName{"rate", 1, "3", "note", true});
  wb.names.push_back(DefinedName{"Far", 5, "4", "", false});
  wb.sheet_mut(2)->print.print_areas = {*RangeRef::parse("A1:C4")};
  // The pair is given backwards and counts from 0. It is put in order and written from 1, so {5,
  // 2} becomes $3:$6. In Print_Titles the columns come before the rows, and the sheet name is
  // quoted in both because of its space.
  wb.sheet_mut(2)->print.title_rows = std::pair<std::uint32_t, std::uint32_t>{5, 2};
  wb.sheet_mut(2)->print.title_cols = std::pair<std::uint32_t, std::uint32_t>{0, 1};
  const std::string text = save(wb).part("xl/workbook.xml");
  EXPECT_EQ(text, decl + "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + rel_ns +
                      "\"><workbookPr/><workbookProtection lockStructure=\"1\"/><bookViews><workbookView "
                      "activeTab=\"2\"/></bookViews><sheets><sheet name=\"Sheet1\" sheetId=\"1\" state=\"hidden\" "
                      "r:id=\"rId1\"/><sheet name=\"Hidden\" sheetId=\"2\" state=\"veryHidden\" r:id=\"rId2\"/><sheet "
                      "name=\"My Sheet\" sheetId=\"3\" r:id=\"rId3\"/></sheets><definedNames><definedName "
                      "name=\"Rate\">Sheet1!A1</definedName><definedName name=\"rate\" localSheetId=\"1\" hidden=\"1\" "
                      "comment=\"note\">3</definedName><definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">'My "
                      "Sheet'!$A$1:$C$4</definedName><definedName name=\"_xlnm.Print_Titles\" localSheetId=\"2\">'My "
                      "Sheet'!$A:$B,'My Sheet'!$3:$6</definedName></definedNames><calcPr calcId=\"191029\" "
                      "iterate=\"1\" iterateCount=\"100\" iterateDelta=\"0.001\"/></workbook>");
  // Whole rows and whole columns are shortened to their own form, but the whole sheet is spelled
  // out with both corners, and a single cell is written once, not as a range.
  EXPECT_EQ(abs_range(RangeRef::all()), "$A$1:$XFD$1048576");
  EXPECT_EQ(abs_range(RangeRef::rows(0, 2)), "$1:$3");
  EXPECT_EQ(abs_range(RangeRef::cols(0, 1)), "$A:$B");
  EXPECT_EQ(abs_range(*RangeRef::parse("B2")), "$B$2");
}

// Gives each style its own cell, so that all of them are in use when the workbook is saved, and
// expects the same style table back.
TEST(XlsxWrite, StyleRichWorkbookRoundTrips) {
  Workbook wb;
  Style bold;
  bold.font.bold = true;
  bold.font.italic = true;
  bold.font.underline = Underline::DoubleAccounting;
  bold.font.color = Color::rgb(0xC00000);
  bold.font.size = 10.5f;
  // The quotes in the font name must be escaped in an attribute and come back unchanged.
  bold.font.name = "Arial \"Narrow\"";
  Style filled;
  filled.fill = Fill{PatternType::LightTrellis, Color::theme(4, 400), Color::rgb(0x00FF00)};
  filled.num_fmt = NumFmt("0.000;[Red]-0.000");
  Style framed;
  framed.borders.left = BorderLine{BorderStyle::Thin, Color()};
  framed.borders.bottom = BorderLine{BorderStyle::MediumDashDotDot, Color::theme(9, -250)};
  framed.borders.diag_up = BorderLine{BorderStyle::Dotted, Color::rgb(0x123456)};
  framed.align = Alignment{HAlign::CenterAcross, VAlign::Top, true, false, 3, -45};
  framed.protection = Protection{false, true};
  Style gray;
  // Gray125 without colours is the same fill as the reserved second entry that every workbook
  // carries, so it must come back as a real fill and not be taken for the empty default.
  gray.fill = Fill{PatternType::Gray125, Color(), Color()};
  gray.align.rotation = 255;
  gray.font.vert = VertAlign::Superscript;
  Style box;
  // The checkbox format isn't carried by the styles part alone: it brings the featurePropertyBag
  // part, whose presence is checked below.
  box.num_fmt = NumFmt("checkbox");
  Sheet* s = wb.sheet_mut(0);
  std::uint32_t col = 0;
  for (const Style& st : {bold, filled, framed, gray, box}) s->cells.set(0, col++, Cell(Value::number(1), wb.styles.intern(st)));
  Style named;
  named.font.bold = true;
  wb.cell_styles.emplace_back("Heading", named);
  wb.cell_styles.emplace_back("Normal", Style());
  const Saved saved = save(wb);
  EXPECT_NE(saved.part("xl/featurePropertyBag/featurePropertyBag.xml"), "(missing)");
  auto back = read_xlsx(saved.bytes);
  ASSERT_TRUE(back);
  // Compares the tables whole, order included. Cells refer to styles by position, so a reordered
  // table would give cells the wrong look even with every style present.
  EXPECT_EQ(back->first.styles.styles(), wb.styles.styles());
  // "Normal" was added too but doesn't come back as an entry of its own. The writer puts it in
  // every styles part, as StylesOfANewWorkbook shows, so only "Heading" counts as a named style.
  ASSERT_EQ(back->first.cell_styles.size(), 1u);
  EXPECT_EQ(back->first.cell_styles[0], wb.cell_styles[0]);
  EXPECT_EQ(back->second.warnings(), std::vector<std::string>{});
}

// Covers what the writer turns down and what it leaves out. A workbook without sheets is an error,
// while a macro project in a plain workbook is dropped and the write still succeeds.
TEST(XlsxWrite, Refusals) {
  Workbook none = Workbook::without_sheets();
  auto r = write_xlsx(none, XlsxKind::Workbook);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::invalid("a workbook needs at least one sheet"));
  Workbook wb;
  wb.vba_project = std::vector<std::uint8_t>{1, 2, 3};
  EXPECT_EQ(save(wb).part("xl/vbaProject.bin"), "(missing)");
  // The same workbook saved as the macro kind keeps the project byte for byte. Reading it back
  // succeeds with a warning, so callers shouldn't take a non-empty warning list for a failure.
  const Saved macro = save(wb, XlsxKind::MacroWorkbook);
  EXPECT_EQ(macro.part("xl/vbaProject.bin"), std::string("\x01\x02\x03"));
  auto back = read_xlsx(macro.bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first.vba_project, wb.vba_project);
  EXPECT_EQ(back->second.warnings(), std::vector<std::string>{"macros (VBA project) were kept but not executed"});
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Fills the workbook-level settings with values unlike the defaults, so that a setting the writer
// or reader forgets shows up as a difference. The round trip goes through the template kind, which
// covers that kind too.
TEST(XlsxWrite, WorkbookSettingsRoundTrip) {
  Workbook wb;
  wb.props.title = "Plan <1>";
  wb.props.author = "Ann";
  wb.props.company = "Works & Co";
  wb.props.keywords = "k";
  wb.date_system = DateSystem::D1904;
  wb.calc.mode = CalcMode::Manual;
  wb.calc.iterative = true;
  wb.calc.max_iterations = 50;
  wb.calc.max_change = 0.5;
  wb.calc.precision_as_displayed = true;
  wb.protected_structure = true;
  wb.structure_password = PasswordHash(PasswordHash::Iterated{"SHA-512", "aGFzaA==", "c2FsdA==", 100000});
  wb.theme.name = "Office";
  wb.theme.colors[5] = 0xABCDEF;
  wb.names.push_back(DefinedName{"Tax", std::nullopt, "XLOOKUP(1,Sheet1!A1:A3,Sheet1!B1:B3)", "c", false});
  wb.sheet_mut(0)->print.title_rows = std::pair<std::uint32_t, std::uint32_t>{0, 0};
  Cell arr = Cell::with_formula(Formula("{1,2}"));
  Formula af("{1,2}");
  af.array = RangeRef::parse("A1:B1");
  arr = Cell::with_formula(af);
  arr.value = Value::number(1);
  wb.sheet_mut(0)->cells.set(0, 0, arr);
  // This cell is stored inside the block A1:B1, unlike in ArrayBlockCellsCarryTheirValues, where
  // the value was only spilled. Either way it doesn't come back as a cell.
  wb.sheet_mut(0)->cells.set(0, 1, Cell(Value::number(2)));
  auto saved = write_xlsx(wb, XlsxKind::Template);
  ASSERT_TRUE(saved);
  // Newer functions carry the _xlfn. prefix in the file only. The comparison of names below shows
  // that reading takes it off again, so prefixed names must not turn up in the model.
  EXPECT_NE(save(wb).part("xl/workbook.xml").find("<definedName name=\"Tax\" comment=\"c\">_xlfn.XLOOKUP("),
            std::string::npos);
  auto back = read_xlsx(*saved);
  ASSERT_TRUE(back);
  const Workbook& b = back->first;
  EXPECT_EQ(b.props, wb.props);
  EXPECT_EQ(b.date_system, DateSystem::D1904);
  EXPECT_EQ(b.calc, wb.calc);
  EXPECT_TRUE(b.protected_structure);
  EXPECT_EQ(b.structure_password, wb.structure_password);
  EXPECT_EQ(b.theme, wb.theme);
  // The print titles of row 1 are also written as a defined name, yet the lists are equal: the
  // reader moves that built-in name into the sheet's print settings and doesn't list it among the
  // user's names.
  EXPECT_EQ(b.names, wb.names);
  EXPECT_EQ(b.sheet(0).print.title_rows, wb.sheet(0).print.title_rows);
  ASSERT_TRUE(b.sheet(0).cell(0, 0) && b.sheet(0).cell(0, 0)->formula);
  EXPECT_EQ(b.sheet(0).cell(0, 0)->formula->array, RangeRef::parse("A1:B1"));
  // The other cells of an array block hold results, which the next calculation gives back.
  EXPECT_EQ(b.sheet(0).cell(0, 1), nullptr);
}

// Names a damaged legacy file holds (control characters, which XML cannot carry as they are)
// come back as they were read; a name that merely looks escaped keeps its letters, and an
// ordinary name is written bare.
TEST(XlsxWrite, NamesXmlCannotCarryComeBackAsRead) {
  // Pairs a name as held in memory with the attribute text expected in the file.
  struct Case {
    std::string name, written;
  };
  // The literals are split after the control character because a hex escape takes in every hex
  // digit that follows: "\x150" would be one escape, not \x15 and a zero. The third and fourth
  // cases show the rule: _x0041_ has its underscore escaped only when the name also holds a
  // character that needs escaping.
  const Case cases[] = {
      {"\x15" "0", "name=\"_x0015_0\""},
      {"\x08" "11A01K", "name=\"_x0008_11A01K\""},
      {"\x1c_x0041_", "name=\"_x001C__x005F_x0041_\""},
      {"_x0041_", "name=\"_x0041_\""},
      {"Rate_2", "name=\"Rate_2\""},
  };
  Workbook wb;
  for (const Case& c : cases) wb.names.push_back(DefinedName{c.name, std::nullopt, "#REF!", "", false});
  const Saved saved = save(wb);
  const std::string part = saved.part("xl/workbook.xml");
  for (const Case& c : cases) EXPECT_NE(part.find(c.written), std::string::npos) << c.written;
  auto back = read_xlsx(saved.bytes);
  ASSERT_TRUE(back);
  // Full equality is the real test: "_x0041_", written bare, must be read as those seven letters
  // and not as "A".
  EXPECT_EQ(back->first.names, wb.names);
}

// A defined name's comment takes the same road: characters XML cannot carry go out escaped and
// come back, and a comment that merely looks escaped keeps its letters.
TEST(XlsxWrite, NameCommentsXmlCannotCarryComeBackAsRead) {
  Workbook wb;
  // The tab is allowed in XML but goes out as &#9;, since a parser turns a raw tab in an attribute
  // into a space. The \x01 is what brings on the _x form, and with it the look-alike at the end
  // must be escaped too.
  wb.names.push_back(DefinedName{"Rate", std::nullopt, "0.5", "tab\there\x01 _x0041_", false});
  // Nothing here needs the _x form, so the look-alike stays bare and only the markup characters
  // are escaped.
  wb.names.push_back(DefinedName{"Plain", std::nullopt, "1", "_x0041_ & <b>", false});
  const Saved saved = save(wb);
  const std::string part = saved.part("xl/workbook.xml");
  EXPECT_NE(part.find("comment=\"tab&#9;here_x0001_ _x005F_x0041_\""), std::string::npos) << part;
  EXPECT_NE(part.find("comment=\"_x0041_ &amp; &lt;b&gt;\""), std::string::npos) << part;
  auto back = read_xlsx(saved.bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first.names, wb.names);
}

}  // namespace
}  // namespace quorvane
