// The worksheet reader's layout, view, hyperlink, sparkline, protection and page-setup elements.
#include <gtest/gtest.h>

#include "formats/xlsx/layout/sheet_layout.h"
#include "sheet_layout_fixture.h"

namespace quorvane {
namespace {

using test::link_rel;
using test::open_sheet;

// Feeds hand-written worksheet XML to the reader and compares the model it builds with literal
// values. Most tests call open_sheet, whose first argument holds the elements standing before the
// row data, the second those after it and the third the relationships that hyperlinks refer to.
// Tests that need rows or workbook-level settings build the package parts themselves and open the
// whole book. The inputs mix plain values with missing, malformed and out-of-range ones, so the
// expectations also record which values are clamped, which fall back to a default and which drop
// the entry. Cell positions in the model count from 0, row before column.
TEST(SheetLayoutRead, FormatDefaults) {
  struct Case {
    std::string attrs;
    float row;
    float col;
  };
  // Sizes are in pixels. Heights are points times 4/3: 18.75 pt gives 25, and 900 pt is held to
  // 409.5 pt, which gives 546. A base width of 10 characters is 10 * 7 + 5 = 75, raised to the
  // next multiple of 8, so 80; a base of 0 gives 5 and so 8. A readable defaultColWidth wins over
  // baseColWidth, even at 0, while an unreadable one leaves the base in charge.
  const Case cases[] = {
      {"defaultRowHeight=\"15\"", 20, 64},
      {"defaultRowHeight=\"18.75\"", 25, 64},
      {"defaultRowHeight=\"0\"", 0, 64},
      // Rows hidden by default take no room; the ones the file lists get sizes of their own.
      {"defaultRowHeight=\"13\" zeroHeight=\"1\"", 0, 64},
      {"defaultRowHeight=\"-3\"", 20, 64},
      {"defaultRowHeight=\" 900 \"", 546, 64},
      {"defaultColWidth=\"9.140625\"", 20, 64},
      {"baseColWidth=\"10\"", 20, 80},
      {"baseColWidth=\"0\"", 20, 8},
      {"defaultColWidth=\"0\" baseColWidth=\"10\"", 20, 0},
      {"defaultColWidth=\"x\" baseColWidth=\"10\"", 20, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const Sheet s = open_sheet("<sheetFormatPr " + c.attrs + "/>");
    EXPECT_FLOAT_EQ(s.default_row_height, c.row);
    EXPECT_FLOAT_EQ(s.default_col_width, c.col);
  }
}

// A row's stated height counts against the sheet's own default, which sheetFormatPr gives before
// the rows although the rows are read first: 15 pt rows on a 14.4 pt sheet keep their 15 pt.
TEST(SheetLayoutRead, RowHeightsAgainstTheSheetsDefault) {
  // A size is expected only where the stated height differs from the sheet's default, so equal
  // heights leave the row without one. With no sheetFormatPr the default is 15 pt, hence no size
  // in the fourth case. A hidden row still records its size.
  struct Case {
    std::string format;
    std::string row;
    std::optional<float> size;  // none: the row takes the default (no entry, or one without a size)
  };
  const Case cases[] = {
      {"defaultRowHeight=\"14.4\"", "ht=\"15\"", 20},
      {"defaultRowHeight=\"14.4\"", "ht=\"15\" hidden=\"1\"", 20},
      {"defaultRowHeight=\"15\"", "ht=\"15\"", std::nullopt},
      {"", "ht=\"15\"", std::nullopt},
      {"defaultRowHeight=\"12.75\"", "ht=\"15\" customHeight=\"1\"", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " / " + c.row);
    test::Parts parts = test::layout_package(c.format.empty() ? "" : "<sheetFormatPr " + c.format + "/>");
    // The empty sheetData element is 12 characters long. Its replacement gives the same height to
    // a row with a cell, a row without one and a row after a gap, so the rule is checked on each
    // shape of row.
    for (auto& [name, text] : parts)
      if (name == "xl/worksheets/sheet1.xml")
        text.replace(text.find("<sheetData/>"), 12,
                     "<sheetData><row r=\"3\" " + c.row + "><c r=\"A3\"><v>1</v></c></row><row r=\"4\" " + c.row +
                         "/><row r=\"5\"/><row r=\"7\" " + c.row + "/></sheetData>");
    const Workbook wb = test::open_book(parts);
    ASSERT_EQ(wb.sheets.size(), 1u);
    // Rows 3, 4 and 7 of the file, counted from 0.
    for (const std::uint32_t r : {2u, 3u, 6u}) {
      const auto row = wb.sheet(0).rows.find(r);
      // A missing entry and an entry without a size mean the same thing here, so both become an
      // empty optional before the comparison.
      const std::optional<float> got = row == wb.sheet(0).rows.end() ? std::nullopt : row->second.size;
      EXPECT_EQ(got.has_value(), c.size.has_value()) << r;
      if (got && c.size) EXPECT_FLOAT_EQ(*got, *c.size);
    }
    // The row between them states no height and keeps the default.
    const auto plain = wb.sheet(0).rows.find(4);
    EXPECT_TRUE(plain == wb.sheet(0).rows.end() || !plain->second.size);
  }
}

TEST(SheetLayoutRead, ColumnEntries) {
  // 9.140625 characters come to 64 pixels, the default width, so the columns need no entry. The
  // customWidth flag in the next case does not change that.
  EXPECT_TRUE(open_sheet("<cols><col min=\"2\" max=\"4\" width=\"9.140625\"/></cols>").cols.empty());
  EXPECT_TRUE(open_sheet("<cols><col min=\"2\" max=\"4\" width=\"9.140625\" customWidth=\"1\"/></cols>").cols.empty());

  // Columns 2 to 4 become keys 1 to 3, one entry per column, which with the two single columns
  // makes five. At 7 pixels a character, 20 gives 140 and 0.07421875 gives about 0.52, rounded to
  // 1. A width of 0 is a size of its own, not a missing one.
  Sheet s = open_sheet("<cols><col min=\"2\" max=\"4\" width=\"20\"/><col min=\"6\" max=\"6\" width=\"0\"/>"
                       "<col min=\"8\" max=\"8\" width=\"0.07421875\" hidden=\"1\" outlineLevel=\"9\"/></cols>");
  ASSERT_EQ(s.cols.size(), 5u);
  for (std::uint32_t c : {1u, 2u, 3u}) EXPECT_EQ(s.cols[c].size, std::optional<float>(140.0f)) << c;
  EXPECT_EQ(s.cols[5].size, std::optional<float>(0.0f));
  EXPECT_EQ(s.cols[7].size, std::optional<float>(1.0f));
  EXPECT_TRUE(s.cols[7].hidden);
  // Outline level 9 is held to 7.
  EXPECT_EQ(s.cols[7].outline, 7);

  // A wider default changes which widths count as their own.
  s = open_sheet("<sheetFormatPr defaultColWidth=\"20\"/><cols><col min=\"1\" max=\"1\" width=\"20\"/>"
                 "<col min=\"2\" max=\"2\" width=\"9.140625\"/></cols>");
  // Checked before the lookup below, because operator[] would add a missing column and hide a
  // wrong count. Column 1 matches the 20-character default and gets no entry; column 2 now differs
  // from it and keeps its 64 pixels.
  EXPECT_EQ(s.cols.size(), 1u);
  EXPECT_EQ(s.cols[1].size, std::optional<float>(64.0f));

  // A minimum of 0, a reversed span, a span starting past column 16384 and a missing minimum each
  // drop the element, although hidden alone would otherwise be enough to make entries.
  for (const char* bad : {"min=\"0\" max=\"3\"", "min=\"5\" max=\"4\"", "min=\"16385\" max=\"16390\"", "max=\"3\""}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(open_sheet(std::string("<cols><col ") + bad + " hidden=\"1\"/></cols>").cols.empty());
  }
  // A span that starts inside the sheet is cut at its last column instead of dropped: 16380 to
  // 16384 leaves five entries.
  s = open_sheet("<cols><col min=\"16380\" max=\"20000\" hidden=\"1\"/></cols>");
  ASSERT_EQ(s.cols.size(), 5u);
  EXPECT_EQ(s.cols.rbegin()->first, CellRef::max_col);
}

TEST(SheetLayoutRead, ViewsPanesAndSelection) {
  // Only the first sheetView counts, so the zoom of 200 in the second has no effect. The first
  // one's 5 is raised to the minimum of 10.
  Sheet s = open_sheet(
      "<sheetViews><sheetView showGridLines=\"0\" showRowColHeaders=\"false\" showZeros=\"0\" showFormulas=\"1\" "
      "rightToLeft=\"true\" view=\"pageLayout\" zoomScale=\"5\" topLeftCell=\"B3\"><selection activeCell=\"D4\"/>"
      "</sheetView><sheetView zoomScale=\"200\"/></sheetViews>");
  EXPECT_FALSE(s.view.show_gridlines);
  EXPECT_FALSE(s.view.show_headings);
  EXPECT_FALSE(s.view.show_zeros);
  EXPECT_TRUE(s.view.show_formulas);
  EXPECT_TRUE(s.view.right_to_left);
  EXPECT_EQ(s.view.mode, SheetViewMode::PageLayout);
  EXPECT_EQ(s.view.zoom, 10);
  EXPECT_EQ(s.view.top_left, (CellRef{2, 1}));
  EXPECT_EQ(s.view.active, (CellRef{3, 3}));

  // A zoom above the range is lowered to 400, and a flag that is no boolean keeps its default,
  // here gridlines shown.
  s = open_sheet("<sheetViews><sheetView zoomScale=\"1000\" view=\"pageBreakPreview\" showGridLines=\"maybe\"/>"
                 "</sheetViews>");
  EXPECT_EQ(s.view.zoom, 400);
  EXPECT_EQ(s.view.mode, SheetViewMode::PageBreakPreview);
  EXPECT_TRUE(s.view.show_gridlines);

  s = open_sheet("<sheetViews><sheetView><pane xSplit=\"2\" ySplit=\"3\" topLeftCell=\"C4\" activePane=\"bottomRight\" "
                 "state=\"frozen\"/><selection pane=\"topRight\" activeCell=\"C1\"/><selection pane=\"bottomRight\" "
                 "activeCell=\"E9\"/><selection activeCell=\"A1\"/></sheetView></sheetViews>");
  // The pair holds rows first, then columns, so ySplit 3 comes before xSplit 2.
  EXPECT_EQ(s.view.freeze, (std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::pair{3u, 2u})));
  EXPECT_EQ(s.view.top_left, (CellRef{3, 2}));
  // activePane picks the selection: E9 belongs to bottomRight and wins over both the selection
  // before it and the one after it.
  EXPECT_EQ(s.view.active, (CellRef{8, 4}));

  // A split pane is no freeze; without a pane the selection without a pane attribute counts.
  s = open_sheet("<sheetViews><sheetView><pane xSplit=\"2000\" ySplit=\"3000\" topLeftCell=\"C4\" "
                 "state=\"split\"/><selection pane=\"topRight\" activeCell=\"C1\"/></sheetView></sheetViews>");
  EXPECT_FALSE(s.view.freeze);
  // The top left cell of a split pane is ignored too, so the view stays at A1 instead of taking
  // C4.
  EXPECT_EQ(s.view.top_left, (CellRef{}));
  // The only selection names another pane, yet its cell is still taken in preference to A1.
  EXPECT_EQ(s.view.active, (CellRef{0, 2}));
  s = open_sheet("<sheetViews><sheetView><selection pane=\"topRight\" activeCell=\"C1\"/><selection "
                 "activeCell=\"B2\"/><selection pane=\"x\" activeCell=\"F6\"/></sheetView></sheetViews>");
  EXPECT_EQ(s.view.active, (CellRef{1, 1}));
  // frozenSplit freezes just as frozen does. The negative row count becomes 0 and 1.9 columns are
  // cut to 1, which leaves one frozen column.
  s = open_sheet("<sheetViews><sheetView><pane ySplit=\"-4\" xSplit=\"1.9\" state=\"frozenSplit\"/></sheetView>"
                 "</sheetViews>");
  EXPECT_EQ(s.view.freeze, (std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::pair{0u, 1u})));
}

TEST(SheetLayoutRead, Merges) {
  // A merge of a single cell is dropped in either spelling, reversed corners are put in order, and
  // an unreadable reference is skipped without losing the merge after it.
  const Sheet s = open_sheet("", "<mergeCells><mergeCell ref=\"B2\"/><mergeCell ref=\"B2:B2\"/><mergeCell "
                                 "ref=\"C3:A1\"/><mergeCell ref=\"nonsense\"/><mergeCell ref=\"D1:E1\"/></mergeCells>");
  EXPECT_EQ(s.merges, (std::vector<RangeRef>{RangeRef(0, 0, 2, 2), RangeRef(0, 3, 0, 4)}));
}

TEST(SheetLayoutRead, Hyperlinks) {
  const Sheet s = open_sheet(
      "",
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" location=\"Sheet2!A1\" tooltip=\"Go\"/>"
      "<hyperlink ref=\"A2\" location=\"##Sheet2!A1\"/><hyperlink ref=\"A3\"/><hyperlink ref=\"A4\" r:id=\"rId9\"/>"
      "<hyperlink ref=\"A5\" r:id=\"rId2\"/><hyperlink ref=\"A6\" r:id=\"rId3\"/><hyperlink ref=\"A7\" "
      "r:id=\"rId4\"/><hyperlink ref=\"bad\" location=\"X\"/></hyperlinks>",
      link_rel("rId1", "http://example.com/") + link_rel("rId2", "Budget.xlsx") + link_rel("rId3", "../a.pdf") +
          link_rel("rId4", "MAILTO:someone@example.com"));
  // An address and a location are joined with "#", and leading "#" signs are stripped from a
  // place. A3 has no target or tip, the rId9 of A4 has no relationship and "bad" is no cell, so
  // none of them appears; comparing whole maps proves that as well.
  std::map<CellRef, Hyperlink> want = {
      {CellRef{0, 0}, Hyperlink{"http://example.com/#Sheet2!A1", "Go"}},
      {CellRef{1, 0}, Hyperlink{"Sheet2!A1", std::nullopt}},
      {CellRef{4, 0}, Hyperlink{"Budget.xlsx", std::nullopt}},
      {CellRef{5, 0}, Hyperlink{"../a.pdf", std::nullopt}},
      {CellRef{6, 0}, Hyperlink{"MAILTO:someone@example.com", std::nullopt}},
  };
  EXPECT_EQ(s.hyperlinks, want);
}

TEST(SheetLayoutRead, HyperlinkCellsAreBoundedPerElement) {
  // Filling goes row by row across 26 columns: 384 full rows make 9,984 cells and 16 more reach
  // the bound of 10,000. AA1 and AB1 then add one cell each.
  const Sheet s = open_sheet("", "<hyperlinks><hyperlink ref=\"A1:Z1000\" location=\"T!A1\"/><hyperlink "
                                 "ref=\"AA1\" location=\"T!B1\"/></hyperlinks><hyperlinks><hyperlink ref=\"AB1\" "
                                 "location=\"T!C1\"/></hyperlinks>");
  // The range fills A1 to Z384 and A385 to P385; past the bound each element keeps its own cell.
  EXPECT_EQ(s.hyperlinks.size(), 10'002u);
  EXPECT_TRUE(s.hyperlinks.count(CellRef{383, 25}));   // Z384
  EXPECT_TRUE(s.hyperlinks.count(CellRef{384, 15}));   // P385
  EXPECT_FALSE(s.hyperlinks.count(CellRef{384, 16}));  // Q385
  EXPECT_TRUE(s.hyperlinks.count(CellRef{0, 26}));
  EXPECT_TRUE(s.hyperlinks.count(CellRef{0, 27}));
  const Sheet t = open_sheet("", "<hyperlinks><hyperlink ref=\"A1:Z1000\" location=\"T!A1\"/><hyperlink "
                                 "ref=\"AA1:AA5\" location=\"T!B1\"/></hyperlinks>");
  // Once the bound is used up, even a range of five cells adds a single one.
  EXPECT_EQ(t.hyperlinks.size(), 10'001u);
}

TEST(SheetLayoutRead, SparklineGroups) {
  const std::string ext =
      "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:sparklineGroups "
      "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:sparklineGroup type=\"stacked\" "
      "markers=\"1\"><x14:colorSeries rgb=\"FF00FF00\"/><x14:sparklines><x14:sparkline><xm:f> Data!B2:F2 "
      "</xm:f><xm:sqref>G2</xm:sqref></x14:sparkline><x14:sparkline><xm:f>B3:F3</xm:f><xm:sqref>A1:A2</xm:sqref>"
      "</x14:sparkline><x14:sparkline><xm:sqref> G4 </xm:sqref></x14:sparkline></x14:sparklines>"
      "</x14:sparklineGroup><x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>B5:F5</xm:f><xm:sqref>G5"
      "</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>";
  const Sheet t = open_sheet("", ext);
  // Kind, colour and markers stand on the group and are copied to each of its sparklines; the
  // second group states none and gets the defaults, not the first group's values. Formulas and
  // cells are trimmed. The sparkline placed on A1:A2 is dropped because it needs one cell, while
  // the one without a formula stays with an empty source.
  EXPECT_EQ(t.sparklines,
            (std::vector<Sparkline>{
                Sparkline{CellRef{1, 6}, "Data!B2:F2", SparklineKind::WinLoss, Color::rgb(0x00FF00), true},
                Sparkline{CellRef{3, 6}, "", SparklineKind::WinLoss, Color::rgb(0x00FF00), true},
                Sparkline{CellRef{4, 6}, "B5:F5", SparklineKind::Line, Color(), false},
            }));
}

TEST(SheetLayoutRead, Passwords) {
  EXPECT_EQ(password_attr("", "password"), "password");
  EXPECT_EQ(password_attr("workbook", "password"), "workbookPassword");
  EXPECT_EQ(password_attr("workbook", "algorithmName"), "workbookAlgorithmName");

  // Stands for a password attribute that is present but unreadable. It is kept distinct from
  // nullopt, which means that no password was given at all.
  const PasswordHash never{PasswordHash::Iterated{}};
  const PasswordHash legacy{PasswordHash::Legacy{0xCC3D}};
  struct Case {
    std::string attrs;
    std::optional<PasswordHash> want;
  };
  // A legacy hash is hexadecimal of at most 16 bits; surrounding spaces, a plus sign, leading
  // zeros and either letter case are accepted. 1CC3D needs 17 bits and is unreadable. When
  // hashValue and password both stand, the iterated hash wins, and a spinCount alone is no
  // password.
  const Case cases[] = {
      {"password=\"CC3D\"", legacy},
      {"password=\"00cc3d\"", legacy},
      {"password=\" +cC3D \"", legacy},
      {"password=\"1CC3D\"", never},
      {"password=\"\"", never},
      {"password=\"+\"", never},
      {"password=\"-1\"", never},
      {"password=\"CC3G\"", never},
      {"hashValue=\"h\" saltValue=\"s\"", PasswordHash(PasswordHash::Iterated{"", "h", "s", 0})},
      {"algorithmName=\"SHA-512\" hashValue=\"h\" saltValue=\"s\" spinCount=\"100000\" password=\"CC3D\"",
       PasswordHash(PasswordHash::Iterated{"SHA-512", "h", "s", 100000})},
      {"spinCount=\"5\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const auto root = xml::parse("<e " + c.attrs + "/>");
    ASSERT_TRUE(root);
    EXPECT_EQ(read_password(*root, ""), c.want);
  }
  const auto wb = xml::parse("<e workbookPassword=\"0ABC\" password=\"1111\"/>");
  ASSERT_TRUE(wb);
  // With a prefix the plain password attribute is ignored, so the result is 0x0ABC and not 0x1111.
  EXPECT_EQ(read_password(*wb, "workbook"), PasswordHash(PasswordHash::Legacy{0x0ABC}));
}

TEST(SheetLayoutRead, SheetProtection) {
  // Without sheet set to true there is no protection at all, and a password beside it does not
  // bring it about.
  EXPECT_FALSE(open_sheet("", "<sheetProtection password=\"CC3D\"/>").protection);
  EXPECT_FALSE(open_sheet("", "<sheetProtection sheet=\"0\" password=\"CC3D\"/>").protection);

  Sheet s = open_sheet("", "<sheetProtection sheet=\"1\"/>");
  ASSERT_TRUE(s.protection);
  EXPECT_EQ(*s.protection, SheetProtection{});

  s = open_sheet("", "<sheetProtection sheet=\"true\" formatCells=\"0\" sort=\"false\" autoFilter=\"1\" "
                     "selectLockedCells=\"1\" password=\"CC3D\"/>");
  ASSERT_TRUE(s.protection);
  // The file's flags say what is locked, the model's what is allowed, so each is inverted:
  // formatCells 0 becomes true and selectLockedCells 1 becomes false. autoFilter 1 equals the
  // default and needs no line here.
  SheetProtection want;
  want.format_cells = true;
  want.sort = true;
  want.select_locked = false;
  want.password = PasswordHash(PasswordHash::Legacy{0xCC3D});
  EXPECT_EQ(*s.protection, want);
}

TEST(SheetLayoutRead, ProtectedRanges) {
  // References are split at any run of spaces or tabs, and words that are no reference are
  // skipped. A range left with no reference is dropped, as "None" is, but one without a name stays
  // with an empty title.
  const Sheet s = open_sheet("", "<protectedRanges><protectedRange name=\"Input\" sqref=\"A1:B2  word\tC3\" "
                                 "password=\"CC3D\" securityDescriptor=\"O:WD\"/><protectedRange name=\"None\" "
                                 "sqref=\"word\"/><protectedRange sqref=\"D4\"/></protectedRanges>");
  ASSERT_EQ(s.edit_ranges.size(), 2u);
  EXPECT_EQ(s.edit_ranges[0].title, "Input");
  EXPECT_EQ(s.edit_ranges[0].ranges, (std::vector<RangeRef>{RangeRef(0, 0, 1, 1), RangeRef(2, 2, 2, 2)}));
  EXPECT_EQ(s.edit_ranges[0].password, PasswordHash(PasswordHash::Legacy{0xCC3D}));
  EXPECT_EQ(s.edit_ranges[0].security_descriptor, std::optional<std::string>("O:WD"));
  EXPECT_EQ(s.edit_ranges[1].title, "");
  EXPECT_FALSE(s.edit_ranges[1].password);
  EXPECT_FALSE(s.edit_ranges[1].security_descriptor);
}

TEST(SheetLayoutRead, PageSetup) {
  Sheet s = open_sheet("", "<printOptions gridLines=\"1\" headings=\"true\" horizontalCentered=\"0\" "
                           "verticalCentered=\"1\"/><pageMargins left=\"-1\" right=\"wide\" top=\"99\" bottom=\" 1.5 \" "
                           "footer=\"inf\"/><pageSetup paperSize=\"9\" scale=\"5\" orientation=\"landscape\" "
                           "fitToWidth=\"1\" fitToHeight=\"0\"/>");
  const PrintSettings& p = s.print;
  EXPECT_TRUE(p.gridlines);
  EXPECT_TRUE(p.headings);
  EXPECT_FALSE(p.center_h);
  EXPECT_TRUE(p.center_v);
  // The order is left, right, top, bottom, header, footer. Numbers are held to 0 to 50, so -1
  // gives 0 and 99 gives 50; "wide", "inf" and the absent header take their defaults.
  EXPECT_EQ(p.margins, (std::array<float, 6>{0.0f, 0.7f, 50.0f, 1.5f, 0.3f, 0.3f}));
  EXPECT_EQ(p.paper, "A4");
  EXPECT_EQ(p.scale, 100);  // outside 10 to 400 a scale says nothing
  EXPECT_EQ(p.orientation, Orientation::Landscape);
  // The fitToWidth and fitToHeight values count for nothing until fitToPage is set.
  EXPECT_FALSE(p.fit_to);

  // fitToPage counts wherever sheetPr stands.
  s = open_sheet("", "<pageSetup paperSize=\"2\" scale=\"900\" fitToWidth=\"1\" fitToHeight=\"0\"/>"
                     "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
  EXPECT_EQ(s.print.paper, "Letter");
  EXPECT_EQ(s.print.scale, 100);
  // Width comes first, and a height of 0 is kept as stated.
  EXPECT_EQ(s.print.fit_to, (std::optional<std::pair<std::uint16_t, std::uint16_t>>(std::pair{1, 0})));
  s = open_sheet("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>", "<pageSetup fitToHeight=\"99999\"/>");
  // An absent width counts as 1 page, and 99999 is held to 32767.
  EXPECT_EQ(s.print.fit_to, (std::optional<std::pair<std::uint16_t, std::uint16_t>>(std::pair{1, 32767})));

  EXPECT_EQ(paper_id(" a4 "), std::optional<std::uint32_t>(9));
  EXPECT_EQ(paper_id("envelope #10"), std::optional<std::uint32_t>(20));
  EXPECT_EQ(paper_id("Custom"), std::nullopt);
  EXPECT_EQ(paper_name(34), std::optional<std::string_view>("Envelope B5"));
  // paper_name has no entry for 2, although a sheet with paperSize 2 reads as "Letter" above.
  EXPECT_EQ(paper_name(2), std::nullopt);
}

TEST(SheetLayoutRead, HeaderFooterAndBreaks) {
  const std::string long_text(300, 'h');
  Sheet s = open_sheet("", "<headerFooter differentFirst=\"1\" scaleWithDoc=\"0\"><oddHeader>" + long_text +
                               "</oddHeader><oddFooter>&amp;P of &amp;N</oddFooter><firstHeader>F</firstHeader>"
                               "</headerFooter><rowBreaks><brk id=\"0\"/><brk id=\"5\"/><brk id=\"5\"/><brk "
                               "id=\"1048576\"/><brk id=\"2\"/></rowBreaks><colBreaks><brk id=\"16383\"/><brk "
                               "id=\"16384\"/></colBreaks>");
  const PrintSettings& p = s.print;
  EXPECT_EQ(p.header, std::string(255, 'h'));
  EXPECT_EQ(p.footer, "&P of &N");
  EXPECT_EQ(p.first_header, "F");
  EXPECT_EQ(p.even_header, "");
  EXPECT_TRUE(p.different_first);
  EXPECT_FALSE(p.different_odd_even);
  EXPECT_FALSE(p.hf_scale_with_doc);
  EXPECT_TRUE(p.hf_align_with_margins);
  // Break 0 and ids past the last row are dropped, while duplicates and the file's order are kept.
  // Columns follow the same limit: 16383 stays and 16384 goes.
  EXPECT_EQ(p.row_breaks, (std::vector<std::uint32_t>{5, 5, 2}));
  EXPECT_EQ(p.col_breaks, (std::vector<std::uint32_t>{16383}));

  // Header texts are cut by characters, not bytes.
  std::string wide;
  // Each character takes two bytes in UTF-8, so the 255 characters kept make 510 bytes.
  for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
  s = open_sheet("", "<headerFooter><oddHeader>" + wide + "</oddHeader></headerFooter>");
  EXPECT_EQ(s.print.header.size(), 510u);
}

TEST(SheetLayoutRead, WorkbookStructurePassword) {
  // The workbook's password goes through the same lenient hexadecimal reading as a sheet's:
  // "+0abc" becomes 0x0ABC.
  const std::string prot = "<workbookProtection workbookPassword=\"+0abc\" lockStructure=\"1\"/>";
  const Workbook wb = test::open_book(test::layout_package("", "", "", prot));
  EXPECT_TRUE(wb.protected_structure);
  EXPECT_EQ(wb.structure_password, PasswordHash(PasswordHash::Legacy{0x0ABC}));
}

}  // namespace
}  // namespace quorvane
