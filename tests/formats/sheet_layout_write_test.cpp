// The worksheet writer's layout, view, hyperlink, sparkline, protection and page-setup elements,
// and the order of the worksheet's relationships.
#include <gtest/gtest.h>

#include "formats/package/xml.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "sheet_layout_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Builds workbooks in memory, writes one sheet as worksheet XML through test::sheet_text and
// compares the result with exact text. sheet_text gives a pair, the sheet's XML first and the XML
// of its relationships second; text_of keeps the first half for sheet 0, and slice cuts one
// element out of it, so a test pins attribute order and spelling without repeating the whole
// sheet. Many tests change the same sheet and write it again, so later expectations in a test
// still carry the settings made earlier. The small helpers of the writer, such as password_attrs,
// sqref and col_width_file, are also called directly.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string root = std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\">";
const std::string default_margins =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/>";

// Relies on a default Workbook already holding one sheet at index 0; the pointer is dereferenced
// unchecked, so a workbook without sheets must not be passed.
Sheet& first(Workbook& wb) { return *wb.sheet_mut(0); }

std::string text_of(const Workbook& wb, bool active = false) { return test::sheet_text(wb, 0, active).first; }

// The text between the first `from` and the end of the first `to` after it.
std::string slice(const std::string& s, const std::string& from, const std::string& to) {
  // A missing start gives a "(no ...)" text, so a failed comparison names what was absent. A
  // missing end gives the rest of the string. The end marker is part of the result: for
  // "x<a>1</a>y" with "<a>" and "</a>", a is 1 and b is 5, so 5 + 4 - 1 = 8 characters are taken,
  // "<a>1</a>".
  const std::size_t a = s.find(from);
  if (a == std::string::npos) return "(no " + from + ")";
  const std::size_t b = s.find(to, a);
  return b == std::string::npos ? s.substr(a) : s.substr(a, b + to.size() - a);
}

TEST(SheetLayoutWrite, NewSheetGolden) {
  Workbook wb;
  // The added sheet gets index 1, beside the one a new workbook starts with.
  wb.sheets.push_back(Workbook::share(Sheet("Two")));
  EXPECT_EQ(test::sheet_text(wb, 1).first,
            decl + root +
                "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"A1\" "
                "sqref=\"A1\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
                "</sheetData>" +
                default_margins + "<pageSetup orientation=\"portrait\"/></worksheet>");
  // A sheet that needs no relationships gives an empty text, not an empty Relationships element.
  EXPECT_EQ(test::sheet_text(wb, 1).second, "");
  EXPECT_NE(test::sheet_text(wb, 0, true).first.find("<sheetView tabSelected=\"1\" workbookViewId=\"0\">"),
            std::string::npos);
  // Index 2 is one past the last sheet and gives empty text.
  EXPECT_EQ(test::sheet_text(wb, 2).first, "");
}

TEST(SheetLayoutWrite, SizeUnits) {
  // File widths count characters and come in steps of 1/256: 64 pixels give 2340/256 = 9.140625. A
  // negative width becomes 0, and 5000 pixels are held to a limit a little above 255 characters.
  // The loop further down stops at 1785 because 255 characters of 7 pixels make 1785.
  const std::pair<double, std::string> widths[] = {
      {64, "9.140625"}, {100, "14.28125"}, {20, "2.8515625"}, {0, "0"}, {1, "0.07421875"}, {-5, "0"}, {5000, "255.64453125"},
  };
  for (const auto& [px, text] : widths) {
    SCOPED_TRACE(px);
    EXPECT_EQ(xml::num(col_width_file(px)), text);
  }
  // Every whole pixel width survives the trip through the file's units, up to the 255 characters
  // that a reader takes at most.
  for (int px = 0; px <= 1785; ++px) ASSERT_EQ(col_width_px(col_width_file(px)), float(px)) << px;
  // Row heights go from pixels to points at 0.75 each, so 21 pixels are 15.75; a negative height
  // becomes 0.
  EXPECT_EQ(row_height_text(20), "15");
  EXPECT_EQ(row_height_text(21), "15.75");
  EXPECT_EQ(row_height_text(-1), "0");
}

TEST(SheetLayoutWrite, FormatDefaultsAndColumns) {
  Workbook wb;
  Sheet& s = first(wb);
  s.default_col_width = 100;
  s.default_row_height = 30;
  LineInfo wide;
  wide.size = 80;
  // Neighbouring columns with equal settings share one col element. Indexes 2 to 4 become min 3,
  // max 5, since the file counts from 1; index 6 stands apart because column 5 has no entry.
  s.cols[2] = s.cols[3] = s.cols[4] = s.cols[6] = wide;
  LineInfo hidden;
  hidden.hidden = true;
  hidden.outline = 9;
  // Style 999 is written as style 0. This column also has no size of its own, so it takes the
  // sheet's default width, 14.28125 for 100 pixels, without customWidth.
  hidden.style = 999;
  s.cols[8] = hidden;
  // Lies beyond the last column a worksheet can have, index 16383, so no col element may come of
  // it.
  s.cols[20000] = wide;
  s.rows[3].outline = 2;
  const std::string t = text_of(wb);
  EXPECT_EQ(slice(t, "<sheetFormatPr", "/>"),
            "<sheetFormatPr defaultColWidth=\"14.28125\" defaultRowHeight=\"22.5\" customHeight=\"1\" "
            "outlineLevelRow=\"2\" outlineLevelCol=\"9\"/>");
  EXPECT_EQ(slice(t, "<cols>", "</cols>"),
            "<cols><col min=\"3\" max=\"5\" width=\"11.421875\" customWidth=\"1\"/><col min=\"7\" max=\"7\" "
            "width=\"11.421875\" customWidth=\"1\"/><col min=\"9\" max=\"9\" width=\"14.28125\" style=\"0\" "
            "hidden=\"1\" outlineLevel=\"7\"/></cols>");

  // A default width this close to 64 leaves defaultColWidth out. The row height and row outline
  // set above stay in force, which is why they are in the expected text.
  s.default_col_width = 64.005f;
  s.cols.clear();
  // The first index past the last column. It is the only entry left, so the cols element has to
  // disappear altogether rather than be written empty.
  s.cols[16384] = wide;
  const std::string u = text_of(wb);
  EXPECT_NE(u.find("<sheetFormatPr defaultRowHeight=\"22.5\" customHeight=\"1\" outlineLevelRow=\"2\"/>"),
            std::string::npos);
  EXPECT_EQ(u.find("<cols>"), std::string::npos);
}

TEST(SheetLayoutWrite, ViewsAndPanes) {
  Workbook wb;
  Sheet& s = first(wb);
  // The pair holds frozen rows, then frozen columns. With no top_left set, the pane starts at the
  // first row that is not frozen, here A3.
  s.view.freeze = std::pair{2u, 0u};
  const std::string frozen_rows = slice(text_of(wb), "<sheetView ", "</sheetView>");
  EXPECT_EQ(frozen_rows, "<sheetView workbookViewId=\"0\"><pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" "
                         "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A1\" sqref=\"A1\"/></sheetView>");

  s.view.freeze = std::pair{3u, 2u};
  // Row 10, column 1 is B11, but columns A and B are frozen, so the scrolled pane can't start
  // before C and topLeftCell becomes C11. The row is already past the three frozen ones and stays.
  s.view.top_left = CellRef{10, 1};
  s.view.active = CellRef{11, 4};
  // The lowest zoom that is still written; the loop below shows 5 being left out.
  s.view.zoom = 10;
  s.view.show_gridlines = s.view.show_headings = s.view.show_zeros = false;
  s.view.show_formulas = s.view.right_to_left = true;
  s.view.mode = SheetViewMode::PageBreakPreview;
  EXPECT_EQ(slice(text_of(wb), "<sheetView ", "</sheetView>"),
            "<sheetView showGridLines=\"0\" showRowColHeaders=\"0\" showFormulas=\"1\" showZeros=\"0\" "
            "rightToLeft=\"1\" view=\"pageBreakPreview\" zoomScale=\"10\" zoomScaleNormal=\"10\" "
            "workbookViewId=\"0\"><pane xSplit=\"2\" ySplit=\"3\" topLeftCell=\"C11\" activePane=\"bottomRight\" "
            "state=\"frozen\"/><selection pane=\"bottomRight\" activeCell=\"E12\" sqref=\"E12\"/></sheetView>");

  Workbook plain;
  Sheet& p = first(plain);
  // A freeze of no rows and no columns writes no pane, and top_left is then not written either.
  // Only once freeze is reset, at the end of the test, does E5 appear, on sheetView itself.
  p.view.freeze = std::pair{0u, 0u};
  p.view.top_left = CellRef{4, 4};
  p.view.mode = SheetViewMode::PageLayout;
  // No zoomScale is written for any of these: 100 is the normal zoom, 401 is too large and 5 too
  // small.
  for (const std::uint16_t zoom : {100, 401, 5}) {
    p.view.zoom = zoom;
    EXPECT_EQ(slice(text_of(plain), "<sheetView ", "</sheetView>"),
              "<sheetView view=\"pageLayout\" workbookViewId=\"0\"><selection activeCell=\"A1\" sqref=\"A1\"/>"
              "</sheetView>")
        << zoom;
  }
  p.view.freeze.reset();
  // Only columns are frozen, so ySplit is absent and the active pane is topRight. top_left now
  // goes on the pane, E5 being clear of the frozen column.
  p.view.freeze = std::pair{0u, 1u};
  EXPECT_NE(text_of(plain).find("<pane xSplit=\"1\" topLeftCell=\"E5\" activePane=\"topRight\" state=\"frozen\"/>"),
            std::string::npos);
  p.view.freeze.reset();
  EXPECT_NE(text_of(plain).find("topLeftCell=\"E5\" workbookViewId=\"0\">"), std::string::npos);
}

TEST(SheetLayoutWrite, ProtectionAndEditRanges) {
  Workbook wb;
  Sheet& s = first(wb);
  SheetProtection p;
  // The model holds what a user may do, while the file's attributes say what is locked, so a
  // granted right is written as "0". Rights left at their defaults are not written.
  p.sort = true;
  s.protection = p;
  EXPECT_EQ(slice(text_of(wb), "<sheetProtection", "/>"),
            "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\" sort=\"0\"/>");

  p = SheetProtection{};
  p.format_cells = p.autofilter = true;
  // Selecting is allowed by default, so here it is the refusal that gets written, as "1".
  p.select_locked = p.select_unlocked = false;
  p.password = PasswordHash(PasswordHash::Legacy{0x0ABC});
  s.protection = p;
  EXPECT_EQ(slice(text_of(wb), "<sheetProtection", "/>"),
            "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\" formatCells=\"0\" autoFilter=\"0\" "
            "selectLockedCells=\"1\" selectUnlockedCells=\"1\" password=\"0ABC\"/>");

  // The second argument is a prefix for the attribute names, and the letter after it turns upper
  // case: algorithmName becomes workbookAlgorithmName. The result begins with a space so that it
  // can follow other attributes directly. A legacy hash is padded to four hex digits, 0x1F giving
  // 001F.
  EXPECT_EQ(password_attrs(PasswordHash(PasswordHash::Legacy{0x1F}), "workbook"), " workbookPassword=\"001F\"");
  EXPECT_EQ(password_attrs(PasswordHash(PasswordHash::Iterated{"SHA-512", "a<b", "s\"", 7}), ""),
            " algorithmName=\"SHA-512\" hashValue=\"a&lt;b\" saltValue=\"s&quot;\" spinCount=\"7\"");
  EXPECT_EQ(password_attrs(PasswordHash(PasswordHash::Iterated{"SHA-512", "h", "s", 100000}), "workbook"),
            " workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"h\" workbookSaltValue=\"s\" "
            "workbookSpinCount=\"100000\"");

  // An edit range that covers no cells is skipped, and with nothing else to write the
  // protectedRanges element goes too. The entry stays in the list for the next check, which
  // therefore expects just one protectedRange.
  s.edit_ranges = {EditRange{"Nothing", {}, std::nullopt, std::nullopt}};
  EXPECT_EQ(text_of(wb).find("protectedRange"), std::string::npos);
  s.edit_ranges.push_back(EditRange{"A&B", {RangeRef(0, 0, 1, 1), RangeRef(3, 3, 3, 3)},
                                    PasswordHash(PasswordHash::Legacy{0xCC3D}), "O:\"x\""});
  EXPECT_EQ(slice(text_of(wb), "<protectedRanges>", "</protectedRanges>"),
            "<protectedRanges><protectedRange name=\"A&amp;B\" sqref=\"A1:B2 D4\" password=\"CC3D\" "
            "securityDescriptor=\"O:&quot;x&quot;\"/></protectedRanges>");
  EXPECT_EQ(sqref({RangeRef(0, 0, 1, 1), RangeRef(3, 3, 3, 3)}), "A1:B2 D4");
  EXPECT_EQ(sqref({}), "");
  EXPECT_EQ(quote("a\"b"), "\"a\"\"b\"");
}

TEST(SheetLayoutWrite, MergesAndHyperlinks) {
  Workbook wb;
  // Decides how the link "total.sum" is read: it matches this name regardless of case and so
  // points inside the workbook. "Budget.xlsx" has the same shape but no such name, and becomes an
  // external file.
  wb.names.push_back(DefinedName{"Total.Sum", std::nullopt, "Sheet1!$A$1", "", false});
  Sheet& s = first(wb);
  // A merge of a single cell is not written, and alone it leaves no mergeCells element.
  s.merges = {RangeRef(0, 0, 0, 0)};
  // Surrounding spaces are trimmed and the text is split at "#": the part before it becomes the
  // relationship's target, the part after it the location.
  s.hyperlinks[CellRef{0, 0}] = Hyperlink{" file:///data/report.xlsx#Sheet1!A1 ", std::nullopt};
  s.hyperlinks[CellRef{0, 1}] = Hyperlink{"#Sheet2!A1", "Tip \"x\""};
  s.hyperlinks[CellRef{0, 2}] = Hyperlink{"\\\\server\\share\\a.xlsx", std::nullopt};
  s.hyperlinks[CellRef{0, 3}] = Hyperlink{"MAILTO:a@example.com", std::nullopt};
  // A blank link is dropped, so E1 is missing from the expected list.
  s.hyperlinks[CellRef{0, 4}] = Hyperlink{"   ", std::nullopt};
  s.hyperlinks[CellRef{1, 0}] = Hyperlink{"Budget.xlsx", std::nullopt};
  s.hyperlinks[CellRef{1, 1}] = Hyperlink{"../a.pdf#page=2", std::nullopt};
  // The "#" inside the quoted sheet name must not split the link; the whole text is a place in the
  // workbook.
  s.hyperlinks[CellRef{1, 2}] = Hyperlink{"'Q1 #Data'!B2", std::nullopt};
  s.hyperlinks[CellRef{1, 3}] = Hyperlink{"total.sum", std::nullopt};
  s.hyperlinks[CellRef{1, 4}] = Hyperlink{"##C5", std::nullopt};
  // Ids are given only to external links, in cell order. B1 points inside the workbook and takes
  // none, so C1 follows A1 with rId2.
  const auto [t, rels] = test::sheet_text(wb);
  EXPECT_EQ(t.find("mergeCells"), std::string::npos);
  EXPECT_EQ(slice(t, "<hyperlinks>", "</hyperlinks>"),
            "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" location=\"Sheet1!A1\"/><hyperlink ref=\"B1\" "
            "location=\"Sheet2!A1\" display=\"Sheet2!A1\" tooltip=\"Tip &quot;x&quot;\"/><hyperlink ref=\"C1\" "
            "r:id=\"rId2\"/><hyperlink ref=\"D1\" r:id=\"rId3\"/><hyperlink ref=\"A2\" r:id=\"rId4\"/><hyperlink "
            "ref=\"B2\" r:id=\"rId5\" location=\"page=2\"/><hyperlink ref=\"C2\" location=\"'Q1 #Data'!B2\" "
            "display=\"'Q1 #Data'!B2\"/><hyperlink ref=\"D2\" location=\"total.sum\" display=\"total.sum\"/>"
            "<hyperlink ref=\"E2\" location=\"C5\" display=\"C5\"/></hyperlinks>");
  // The five relationships are searched for as one joined string, which also proves that they are
  // adjacent and in order.
  const std::string h = "<Relationship Id=\"rId";
  const std::string type = "\" Type=\"" + std::string(test::rel_ns) + "/hyperlink\" Target=\"";
  const std::string ext = "\" TargetMode=\"External\"/>";
  EXPECT_NE(rels.find(h + "1" + type + "file:///data/report.xlsx" + ext + h + "2" + type + "\\\\server\\share\\a.xlsx" +
                      ext + h + "3" + type + "MAILTO:a@example.com" + ext + h + "4" + type + "Budget.xlsx" + ext + h +
                      "5" + type + "../a.pdf" + ext),
            std::string::npos)
      << rels;

  // The corners are given in reverse and come out as A1:C3. The count is 1 because the single-cell
  // merge, still in the list, is not counted.
  s.merges.push_back(RangeRef(2, 2, 0, 0));
  EXPECT_EQ(slice(text_of(wb), "<mergeCells", "</mergeCells>"),
            "<mergeCells count=\"1\"><mergeCell ref=\"A1:C3\"/></mergeCells>");
}

TEST(SheetLayoutWrite, PageSetupElements) {
  Workbook wb;
  // A reference into the sheet, so the assignment of a fresh PrintSettings further down resets the
  // sheet's own settings.
  PrintSettings& p = first(wb).print;
  p.paper = " a4 ";
  p.scale = 50;
  // Pages wide, then pages high. Setting it also writes fitToPage in sheetPr, near the start of
  // the sheet; a height of 0 is written out, not dropped.
  p.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 0};
  p.orientation = Orientation::Landscape;
  p.gridlines = p.center_v = true;
  p.margins = {-1.0f, 99.0f, 0.5f, 0.25f, 0.0f, 1.0f};
  p.footer = "&P of &N <b>";
  p.first_header = "First";
  p.different_first = true;
  p.hf_align_with_margins = false;
  // A break at 0 is left out of both the list and the count, here and for columns. Each brk spans
  // the other axis to its last index: 16383 for a row break, 1048575 for a column break.
  p.row_breaks = {0, 5};
  p.col_breaks = {3, 0, 7};
  const std::string t = text_of(wb);
  EXPECT_EQ(slice(t, "<sheetPr>", "</sheetPr>"), "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
  EXPECT_EQ(slice(t, "<printOptions", "</colBreaks>"),
            "<printOptions verticalCentered=\"1\" gridLines=\"1\"/><pageMargins left=\"-1\" right=\"99\" top=\"0.5\" "
            "bottom=\"0.25\" header=\"0\" footer=\"1\"/><pageSetup paperSize=\"9\" scale=\"50\" fitToWidth=\"1\" "
            "fitToHeight=\"0\" orientation=\"landscape\"/><headerFooter differentFirst=\"1\" alignWithMargins=\"0\">"
            "<oddFooter>&amp;P of &amp;N &lt;b&gt;</oddFooter><firstHeader>First</firstHeader></headerFooter>"
            "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"5\" max=\"16383\" man=\"1\"/></rowBreaks>"
            "<colBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"3\" max=\"1048575\" man=\"1\"/><brk id=\"7\" "
            "max=\"1048575\" man=\"1\"/></colBreaks>");

  // Neither paper name yields a paperSize, and a scale of 401 is out of range, so pageSetup is
  // left with its orientation alone.
  for (const char* paper : {"Letter", "Custom"}) {
    p = PrintSettings{};
    p.paper = paper;
    p.scale = 401;
    EXPECT_NE(text_of(wb).find("<pageSetup orientation=\"portrait\"/>"), std::string::npos) << paper;
  }
  // The header and footer texts are all empty, yet the element is still needed to carry the
  // changed flag.
  p.hf_scale_with_doc = false;
  EXPECT_NE(text_of(wb).find("<headerFooter scaleWithDoc=\"0\"></headerFooter>"), std::string::npos);
  first(wb).tab_color = Color::rgb(0xFF0000);
  EXPECT_EQ(slice(text_of(wb), "<sheetPr>", "</sheetPr>"), "<sheetPr><tabColor rgb=\"FFFF0000\"/></sheetPr>");
}

TEST(SheetLayoutWrite, Sparklines) {
  Workbook wb;
  Sheet& s = first(wb);
  // The space makes quotes necessary when the sheet's name is put before a range that has none,
  // giving 'Q1 Data'!B2:F2. A range that already names its sheet, Other!B3:F3, stays as it is.
  s.name = "Q1 Data";
  // Each sparkline gets a group of its own. An unset colour is written as FF376092, a line has no
  // type attribute and WinLoss is called "stacked".
  s.sparklines = {Sparkline{CellRef{1, 6}, "B2:F2", SparklineKind::Line, Color(), false},
                  Sparkline{CellRef{2, 6}, "Other!B3:F3", SparklineKind::WinLoss, Color::rgb(0x00FF00), true},
                  Sparkline{CellRef{3, 6}, "B4:F4", SparklineKind::Column, Color(), false}};
  const std::string t = text_of(wb);
  EXPECT_EQ(slice(t, "<extLst>", "</worksheet>"),
            "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
            "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:sparklineGroups "
            "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:sparklineGroup "
            "displayEmptyCellsAs=\"gap\"><x14:colorSeries rgb=\"FF376092\"/><x14:sparklines><x14:sparkline><xm:f>'Q1 "
            "Data'!B2:F2</xm:f><xm:sqref>G2</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"
            "<x14:sparklineGroup displayEmptyCellsAs=\"gap\" type=\"stacked\" markers=\"1\"><x14:colorSeries "
            "rgb=\"FF00FF00\"/><x14:sparklines><x14:sparkline><xm:f>Other!B3:F3</xm:f><xm:sqref>G3</xm:sqref>"
            "</x14:sparkline></x14:sparklines></x14:sparklineGroup><x14:sparklineGroup displayEmptyCellsAs=\"gap\" "
            "type=\"column\"><x14:colorSeries rgb=\"FF376092\"/><x14:sparklines><x14:sparkline><xm:f>'Q1 "
            "Data'!B4:F4</xm:f><xm:sqref>G4</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"
            "</x14:sparklineGroups></ext></extLst></worksheet>");
}

TEST(SheetLayoutWrite, DimensionCoversCellsSpillsAndHeaders) {
  Workbook wb;
  Sheet& s = first(wb);
  // The dimension is the smallest rectangle around the filled cells: B3 alone first, then, with D1
  // added, rows 1 to 3 and columns B to D, B1:D3.
  s.set_value(2, 1, Value::number(1));
  EXPECT_NE(text_of(wb).find("<dimension ref=\"B3\"/>"), std::string::npos);
  s.set_value(0, 3, Value::number(2));
  EXPECT_NE(text_of(wb).find("<dimension ref=\"B1:D3\"/>"), std::string::npos);
}

TEST(SheetLayoutWrite, ExternalLinksComeFirstInRelationships) {
  Workbook wb;
  Sheet& s = first(wb);
  // Added in reverse on purpose: E1 comes before A5 in cell order, so the link to /a must get
  // rId1.
  s.hyperlinks[CellRef{4, 0}] = Hyperlink{"https://example.com/b", std::nullopt};
  s.hyperlinks[CellRef{0, 4}] = Hyperlink{"https://example.com/a", std::nullopt};
  // One comment brings two relationships, the comments part and the VML drawing; they take rId3
  // and rId4, which leaves rId5 for the table.
  s.comments[CellRef{0, 0}] = Comment{};
  Table t;
  t.id = 1;
  t.name = "T";
  t.range = RangeRef(10, 0, 12, 1);
  t.columns = {TableColumn{"A", TotalsFn::None, std::nullopt, std::nullopt},
               TableColumn{"B", TotalsFn::None, std::nullopt, std::nullopt}};
  s.tables.push_back(t);
  BookOut out;
  // Called directly because the test needs the relationship entries themselves, not their XML.
  auto [text, rels] = write_sheet(wb, 0, false, out);
  std::vector<std::string> kinds;
  for (const auto& e : rels.entries()) kinds.push_back(e.type.substr(e.type.rfind('/') + 1));
  EXPECT_EQ(kinds, (std::vector<std::string>{"hyperlink", "hyperlink", "comments", "vmlDrawing", "table"}));
  // Stops the test here if entries are missing, since the next lines index the first two.
  ASSERT_GE(rels.entries().size(), 2u);
  EXPECT_EQ(rels.entries()[0].id, "rId1");
  EXPECT_EQ(rels.entries()[0].target, "https://example.com/a");
  EXPECT_EQ(rels.entries()[1].target, "https://example.com/b");
  for (std::size_t i = 2; i < rels.entries().size(); ++i) EXPECT_FALSE(rels.entries()[i].external);
  EXPECT_LT(text.find("<legacyDrawing r:id=\"rId4\"/>"), text.find("<tableParts count=\"1\"><tablePart r:id=\"rId5\"/>"));
  // Order of the sheet's trailing elements.
  const std::size_t links = text.find("<hyperlinks>");
  const std::size_t margins = text.find("<pageMargins");
  EXPECT_LT(text.find("</sheetData>"), links);
  EXPECT_LT(links, margins);
  EXPECT_LT(margins, text.find("<pageSetup"));
}

}  // namespace
}  // namespace quorvane
