// Layout, view, protection and page settings through a save and a reopen: from a model, from
// hand-written parts, and from the real files of the corpus.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/corpus.h"
#include "rules_fixture.h"
#include "sheet_layout_fixture.h"
#include "test_files.h"

namespace quorvane {
namespace {

Workbook reopen(const Workbook& wb) {
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  if (!bytes) return Workbook();
  auto back = read_xlsx(*bytes);
  EXPECT_TRUE(back) << (back ? "" : back.error().text());
  return back ? std::move(back->first) : Workbook();
}

// Every field this layer reads and writes, sheet by sheet; the first difference of each kind.
void expect_same_layout(const Workbook& a, const Workbook& b, const std::string& where) {
  ASSERT_EQ(a.sheets.size(), b.sheets.size()) << where;
  EXPECT_EQ(a.protected_structure, b.protected_structure) << where;
  EXPECT_EQ(a.structure_password, b.structure_password) << where;
  for (std::size_t i = 0; i < a.sheets.size(); ++i) {
    const Sheet& x = a.sheet(i);
    const Sheet& y = b.sheet(i);
    SCOPED_TRACE(where + " sheet " + x.name);
    EXPECT_EQ(x.default_col_width, y.default_col_width);
    EXPECT_EQ(x.default_row_height, y.default_row_height);
    EXPECT_EQ(x.cols, y.cols);
    EXPECT_EQ(x.merges, y.merges);
    EXPECT_EQ(x.view.freeze, y.view.freeze);
    EXPECT_EQ(x.tab_color, y.tab_color);
    EXPECT_EQ(x.view.show_gridlines, y.view.show_gridlines);
    EXPECT_EQ(x.view.show_headings, y.view.show_headings);
    EXPECT_EQ(x.view.show_formulas, y.view.show_formulas);
    EXPECT_EQ(x.view.show_zeros, y.view.show_zeros);
    EXPECT_EQ(x.view.right_to_left, y.view.right_to_left);
    EXPECT_EQ(x.view.zoom, y.view.zoom);
    EXPECT_EQ(x.view, y.view);
    EXPECT_EQ(x.view.active, y.view.active);
    EXPECT_EQ(x.view.top_left, y.view.top_left);
    EXPECT_EQ(x.protection, y.protection);
    EXPECT_EQ(x.edit_ranges, y.edit_ranges);
    EXPECT_EQ(x.hyperlinks, y.hyperlinks);
    EXPECT_EQ(x.print, y.print);
    EXPECT_EQ(x.sparklines, y.sparklines);
  }
}

TEST(SheetLayoutRoundTrip, FromModel) {
  Workbook wb;
  wb.protected_structure = true;
  wb.structure_password = PasswordHash(PasswordHash::Legacy{0x0ABC});
  Sheet& s = *wb.sheet_mut(0);
  s.default_col_width = 8;  // a base width of 0 characters
  s.default_row_height = 25;
  LineInfo one_px;
  one_px.size = 1;
  s.cols[0] = one_px;
  s.cols[1].size = 0;
  s.cols[2].size = 64;
  s.cols[3].hidden = true;
  s.cols[3].outline = 3;
  s.cols[3].collapsed = true;
  s.merges = {RangeRef(0, 0, 1, 1), RangeRef(5, 5, 9, 5)};
  s.view.freeze = std::pair{3u, 2u};
  s.view.top_left = CellRef{40, 7};
  s.view.active = CellRef{41, 8};
  s.tab_color = Color::theme(4, -250);
  s.view.show_gridlines = false;
  s.view.right_to_left = true;
  s.view.zoom = 400;
  s.view.mode = SheetViewMode::PageLayout;
  SheetProtection p;
  p.password = PasswordHash(PasswordHash::Iterated{"SHA-512", "aGFzaA==", "c2FsdA==", 100000});
  p.insert_rows = p.sort = true;
  p.select_unlocked = false;
  s.protection = p;
  s.edit_ranges = {EditRange{"Inputs", {RangeRef(0, 0, 1, 1), RangeRef(3, 3, 3, 3)},
                             PasswordHash(PasswordHash::Legacy{0x1234}), "O:WD"},
                   EditRange{"Open", {RangeRef(7, 0, 7, 16383)}, std::nullopt, std::nullopt}};
  s.hyperlinks[CellRef{0, 0}] = Hyperlink{"https://example.com/a b?x=1&y=2#frag", "Tip"};
  s.hyperlinks[CellRef{0, 1}] = Hyperlink{"Sheet1!A1", std::nullopt};
  s.hyperlinks[CellRef{0, 2}] = Hyperlink{"MAILTO:someone@example.com", std::nullopt};
  s.hyperlinks[CellRef{0, 3}] = Hyperlink{"file:///data/report.xlsx#Sheet1!A1", std::nullopt};
  s.hyperlinks[CellRef{0, 4}] = Hyperlink{"Budget.xlsx", std::nullopt};
  s.hyperlinks[CellRef{0, 5}] = Hyperlink{"../a.pdf", std::nullopt};
  PrintSettings& pr = s.print;
  pr.paper = "Envelope #10";
  pr.orientation = Orientation::Landscape;
  pr.margins = {0.0f, 50.0f, 1.25f, 0.5f, 0.1f, 0.2f};
  pr.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 0};
  pr.headings = pr.center_h = true;
  pr.header = "&L&A&RPage &P";
  pr.even_footer = "even <&>";
  pr.different_odd_even = true;
  pr.hf_scale_with_doc = false;
  pr.row_breaks = {5, 10};
  pr.col_breaks = {3};
  s.sparklines = {Sparkline{CellRef{1, 6}, "Sheet1!B2:F2", SparklineKind::Column, Color::rgb(0x112233), true}};
  expect_same_layout(wb, reopen(wb), "model");

  // More linked cells than one range may fill still all come back.
  for (std::uint32_t r = 0; r < 12'000; ++r) s.hyperlinks[CellRef{r, 10}] = Hyperlink{"Sheet1!A1", std::nullopt};
  expect_same_layout(wb, reopen(wb), "many links");
}

TEST(SheetLayoutRoundTrip, FromFile) {
  const std::string before =
      "<sheetPr><tabColor rgb=\"FF00B050\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetViews><sheetView "
      "zoomScale=\"5\" showZeros=\"0\"><pane xSplit=\"1\" topLeftCell=\"B1\" activePane=\"topRight\" "
      "state=\"frozen\"/><selection pane=\"topRight\" activeCell=\"C3\"/></sheetView></sheetViews><sheetFormatPr "
      "baseColWidth=\"0\" defaultRowHeight=\"18.75\"/><cols><col min=\"2\" max=\"4\" width=\"9.140625\" "
      "customWidth=\"1\" style=\"0\"/><col min=\"5\" max=\"5\" width=\"0.07421875\" customWidth=\"1\"/></cols>";
  const std::string after =
      "<sheetProtection sheet=\"1\" password=\"cc3d\" formatRows=\"0\"/><protectedRanges><protectedRange "
      "name=\"R\" sqref=\"A1:B2 C3\" password=\"+0ABC\"/></protectedRanges><mergeCells><mergeCell ref=\"C3:A1\"/>"
      "</mergeCells><hyperlinks><hyperlink ref=\"D1\" location=\"##Sheet2!A1\"/><hyperlink ref=\"A5:Z1004\" "
      "r:id=\"rId1\"/><hyperlink ref=\"D2\" r:id=\"rId2\"/><hyperlink ref=\"D3\" r:id=\"rId3\" location=\"S!B2\"/>"
      "</hyperlinks><printOptions gridLines=\"1\"/><pageMargins left=\"-1\" right=\"0.7\" top=\"99\" bottom=\"0.75\" "
      "header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" fitToWidth=\"2\" scale=\"1000\"/><headerFooter "
      "differentFirst=\"1\"><firstFooter>&amp;P</firstFooter></headerFooter><rowBreaks count=\"2\"><brk id=\"7\" "
      "man=\"1\"/><brk id=\"0\"/></rowBreaks><colBreaks><brk id=\"4\"/></colBreaks>";
  const std::string rels = test::link_rel("rId1", "http://example.com/") +
                           test::link_rel("rId2", "mailto:someone@example.com") +
                           test::link_rel("rId3", "file:///C:/data/a.xlsx");
  const Workbook first = test::open_book(test::layout_package(before, after, rels));
  ASSERT_EQ(first.sheets.size(), 1u);
  const Sheet& s = first.sheet(0);
  EXPECT_EQ(s.view.zoom, 10);
  EXPECT_EQ(s.default_col_width, 8);
  EXPECT_EQ(s.cols.size(), 4u);
  EXPECT_EQ(s.view.freeze, (std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::pair{0u, 1u})));
  EXPECT_EQ(s.hyperlinks.size(), 10'002u);
  EXPECT_EQ(s.hyperlinks.at(CellRef{0, 3}).target, "Sheet2!A1");
  EXPECT_EQ(s.hyperlinks.at(CellRef{2, 3}).target, "file:///C:/data/a.xlsx#S!B2");
  EXPECT_EQ(s.print.margins[0], 0.0f);
  EXPECT_EQ(s.print.margins[2], 50.0f);
  EXPECT_EQ(s.print.scale, 100);  // 1000 says nothing
  EXPECT_EQ(s.print.row_breaks, (std::vector<std::uint32_t>{7}));
  ASSERT_TRUE(s.protection);
  EXPECT_EQ(s.protection->password, PasswordHash(PasswordHash::Legacy{0xCC3D}));
  const Workbook second = reopen(first);
  expect_same_layout(first, second, "file");
  expect_same_layout(second, reopen(second), "file twice");
}

// The worksheet text of a one-sheet package saved after `change`.
template <class F>
std::string saved_sheet(const Workbook& wb, F&& change) {
  Workbook w = wb;
  change(w);
  return test::sheet_text(w, 0, true).first;
}

std::string sheet_with(const std::string& before, const std::string& data, const std::string& after = "") {
  test::Parts p = test::layout_package(before, after);
  for (auto& [name, text] : p)
    if (name == "xl/worksheets/sheet1.xml")
      text.replace(text.find("<sheetData/>"), 12, "<sheetData>" + data + "</sheetData>");
  return test::zip_parts(p);
}

// A sheet frozen below row 4 whose top rows are scrolled to column I: the view goes back as
// written while the model's view settings stay as read, and is written from the model otherwise.
TEST(SheetLayoutRoundTrip, ViewsAsWrittenWhileUnchanged) {
  const std::string view =
      "<sheetViews><sheetView tabSelected=\"1\" zoomScaleNormal=\"85\" topLeftCell=\"I1\" workbookViewId=\"0\">"
      "<pane ySplit=\"4\" topLeftCell=\"I5\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
      "activeCell=\"I1\" sqref=\"I1\"/><selection pane=\"bottomLeft\" activeCell=\"J6\" sqref=\"J6 K7:K9\"/>"
      "</sheetView></sheetViews>";
  const Workbook wb = test::open_book(test::layout_package(view));
  ASSERT_EQ(wb.sheets.size(), 1u);
  EXPECT_EQ(wb.sheet(0).view.freeze, (std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::pair{4u, 0u})));
  EXPECT_EQ(wb.sheet(0).view.top_left, (CellRef{4, 8}));
  const std::string as_read = view.substr(12, view.size() - 25);  // the sheetView element
  EXPECT_NE(saved_sheet(wb, [](Workbook&) {}).find("<sheetViews>" + as_read + "</sheetViews>"), std::string::npos);
  expect_same_layout(wb, reopen(wb), "frozen and scrolled");
  // Not the active tab: no longer selected.
  EXPECT_NE(test::sheet_text(wb, 0, false).first.find("<sheetView tabSelected=\"0\" zoomScaleNormal=\"85\" "
                                                      "topLeftCell=\"I1\""),
            std::string::npos);
  struct Case {
    const char* what;
    void (*change)(Workbook&);
  };
  const Case changed[] = {
      {"zoom", [](Workbook& w) { w.sheet_mut(0)->view.zoom = 120; }},
      {"unfrozen", [](Workbook& w) { w.sheet_mut(0)->view.freeze.reset(); }},
      {"gridlines", [](Workbook& w) { w.sheet_mut(0)->view.show_gridlines = false; }},
      {"active cell", [](Workbook& w) { w.sheet_mut(0)->view.active = CellRef{0, 0}; }},
  };
  for (const Case& c : changed) {
    SCOPED_TRACE(c.what);
    const std::string text = saved_sheet(wb, c.change);
    EXPECT_EQ(text.find("zoomScaleNormal=\"85\""), std::string::npos) << text;
    EXPECT_EQ(text.find("K7:K9"), std::string::npos) << text;
  }
}

// Rows hidden by default and default sizes of 0 stay so: the rows the file lists keep the height
// they show at, and unlisted rows and columns take no room.
TEST(SheetLayoutRoundTrip, RowsHiddenByDefaultAndZeroDefaultSizes) {
  const std::string bytes = sheet_with(
      "<sheetFormatPr baseColWidth=\"10\" defaultColWidth=\"0\" defaultRowHeight=\"13\" zeroHeight=\"1\"/>"
      "<cols><col min=\"1\" max=\"2\" width=\"12\" customWidth=\"1\"/></cols>",
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" ht=\"30\" customHeight=\"1\"/>"
      "<row r=\"3\" hidden=\"1\"/><row r=\"4\" ht=\"13\"/>");
  const Workbook wb = test::open_book(bytes);
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& s = wb.sheet(0);
  EXPECT_EQ(s.default_row_height, 0.0f);
  EXPECT_EQ(s.default_col_width, 0.0f);
  EXPECT_FLOAT_EQ(s.row_height(0), 13.0f * 4 / 3);
  EXPECT_FLOAT_EQ(s.row_height(1), 40.0f);
  EXPECT_EQ(s.row_height(2), 0.0f);
  EXPECT_FLOAT_EQ(s.row_height(3), 13.0f * 4 / 3);
  EXPECT_EQ(s.row_height(4), 0.0f);
  EXPECT_EQ(s.col_width(2), 0.0f);
  const std::string text = test::sheet_text(wb).first;
  for (const std::string want : {"<sheetFormatPr defaultColWidth=\"0\" defaultRowHeight=\"13\" customHeight=\"1\" "
                                 "zeroHeight=\"1\"/>",
                                 "<row r=\"1\" ht=\"13\">", "<row r=\"4\" ht=\"13\"/>", "<row r=\"3\" hidden=\"1\"/>"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  expect_same_layout(wb, reopen(wb), "hidden by default");
  // A height the model gives the default again shows every row.
  EXPECT_EQ(saved_sheet(wb, [](Workbook& w) { w.sheet_mut(0)->default_row_height = 20; }).find("zeroHeight"),
            std::string::npos);
  // A default height of 0 without the flag is written as it was read.
  const Workbook flat = test::open_book(sheet_with("<sheetFormatPr defaultRowHeight=\"0\" customHeight=\"1\"/>", ""));
  EXPECT_NE(test::sheet_text(flat).first.find("<sheetFormatPr defaultRowHeight=\"0\" customHeight=\"1\"/>"),
            std::string::npos);
}

// A link with neither an address nor a place still shows its screen tip.
TEST(SheetLayoutRoundTrip, LinkWithATipAlone) {
  const Workbook wb = test::open_book(test::layout_package(
      "", "<hyperlinks><hyperlink ref=\"N3\" tooltip=\"Open A100\" display=\"View\"/>"
          "<hyperlink ref=\"N4\" display=\"Nothing\"/></hyperlinks>"));
  ASSERT_EQ(wb.sheets.size(), 1u);
  ASSERT_EQ(wb.sheet(0).hyperlinks.size(), 1u);
  EXPECT_EQ(wb.sheet(0).hyperlinks.at(CellRef{2, 13}), (Hyperlink{"", "Open A100"}));
  const auto [text, rels] = test::sheet_text(wb);
  EXPECT_NE(text.find("<hyperlinks><hyperlink ref=\"N3\" tooltip=\"Open A100\"/></hyperlinks>"),
            std::string::npos)
      << text;
  EXPECT_TRUE(rels.empty());
  expect_same_layout(wb, reopen(wb), "tip alone");
}

// The text a file gives a link goes back while the link leads where it did; a link given a new
// target is written as the model holds it (a place shows as itself, an address as nothing).
TEST(SheetLayoutRoundTrip, LinksKeepTheTextTheirFileGaveThem) {
  Workbook wb = test::open_book(test::layout_package(
      "",
      "<hyperlinks><hyperlink ref=\"A1\" location=\"S!B9\" display=\"go &amp; see\"/>"
      "<hyperlink ref=\"A2\" r:id=\"rId1\" display=\"the site\"/><hyperlink ref=\"A3\" location=\"S!C3\"/>"
      "<hyperlink ref=\"A4\" location=\"S!D4\" display=\"four\"/></hyperlinks>",
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"https://example.com/\" TargetMode=\"External\"/>"));
  ASSERT_EQ(wb.sheets.size(), 1u);
  ASSERT_EQ(wb.sheet(0).hyperlinks.size(), 4u);
  wb.sheet_mut(0)->hyperlinks.at(CellRef{3, 0}).target = "S!E5";
  const auto [text, rels] = test::sheet_text(wb);
  EXPECT_NE(text.find("<hyperlink ref=\"A1\" location=\"S!B9\" display=\"go &amp; see\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<hyperlink ref=\"A2\" r:id=\"rId1\" display=\"the site\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<hyperlink ref=\"A3\" location=\"S!C3\" display=\"S!C3\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<hyperlink ref=\"A4\" location=\"S!E5\" display=\"S!E5\"/>"), std::string::npos) << text;
  expect_same_layout(wb, reopen(wb), "link texts");
}

// A link its file stored as an external relationship stays one with its target as written, what
// ever the target looks like (a word, a name in another script, a file without an extension, a
// name the workbook also gives a sheet); one whose target starts with "#" is a place, and a place
// stays a place.
TEST(SheetLayoutRoundTrip, LinksStoredAsExternalStayExternal) {
  struct Case {
    std::string cell, rel_target, location;
    bool external;          // read as an address outside the workbook
    std::string target;     // the model's target
    std::string written;    // the hyperlink element written
  };
  const std::vector<Case> cases = {
      {"A1", "hyperlink1", "", true, "hyperlink1", "<hyperlink ref=\"A1\" r:id=\"rId1\"/>"},
      {"A2", "Ссылка1", "", true, "Ссылка1", "<hyperlink ref=\"A2\" r:id=\"rId2\"/>"},
      {"A3", "report", "", true, "report", "<hyperlink ref=\"A3\" r:id=\"rId3\"/>"},
      {"A4", "S", "", true, "S", "<hyperlink ref=\"A4\" r:id=\"rId4\"/>"},
      {"A5", "plan", "S!B2", true, "plan#S!B2", "<hyperlink ref=\"A5\" r:id=\"rId5\" location=\"S!B2\"/>"},
      {"A6", "../docs/plan.xlsx", "", false, "../docs/plan.xlsx", "<hyperlink ref=\"A6\" r:id=\"rId6\"/>"},
      {"A7", "https://example.com/", "", false, "https://example.com/", "<hyperlink ref=\"A7\" r:id=\"rId7\"/>"},
      {"A8", "#S!C3", "", false, "S!C3", "<hyperlink ref=\"A8\" location=\"S!C3\" display=\"S!C3\"/>"},
      {"A9", "", "S!D4", false, "S!D4", "<hyperlink ref=\"A9\" location=\"S!D4\" display=\"S!D4\"/>"},
  };
  std::string links, rels;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    links += "<hyperlink ref=\"" + c.cell + "\"";
    if (!c.rel_target.empty()) {
      const std::string id = "rId" + std::to_string(i + 1);
      links += " r:id=\"" + id + "\"";
      rels += test::link_rel(id, c.rel_target);
    }
    if (!c.location.empty()) links += " location=\"" + c.location + "\"";
    links += "/>";
  }
  const Workbook wb = test::open_book(test::layout_package("", "<hyperlinks>" + links + "</hyperlinks>", rels));
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& sheet = wb.sheet(0);
  const auto [text, written_rels] = test::sheet_text(wb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const auto link = sheet.hyperlinks.find(*CellRef::parse(c.cell));
    ASSERT_NE(link, sheet.hyperlinks.end());
    EXPECT_EQ(link->second.target, c.target);
    EXPECT_EQ(link->second.external, c.external);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
  }
  // Each address goes back exactly as its file wrote it.
  for (const std::string target : {"\"hyperlink1\"", "\"Ссылка1\"", "\"report\"", "\"S\"", "\"plan\"",
                                   "\"../docs/plan.xlsx\"", "\"https://example.com/\""})
    EXPECT_NE(written_rels.find("Target=" + target + " TargetMode=\"External\""), std::string::npos) << written_rels;
  EXPECT_EQ(written_rels.find("S!C3"), std::string::npos) << written_rels;
  expect_same_layout(wb, reopen(wb), "external links");
}

// A column group of three with its settings (axis, marker and point colours) and a line group of
// one: each goes back as written while its sparklines are as read; a changed group keeps its
// settings, and a sparkline whose look changed leaves it.
TEST(SheetLayoutRoundTrip, SparklineGroupsKeepTheirSettings) {
  std::string three;
  for (const char* at : {"F1", "F2", "F3"}) {
    const std::string row = std::string(at).substr(1);
    three += "<x14:sparkline><xm:f>S!A" + row + ":E" + row + "</xm:f><xm:sqref>" + at + "</xm:sqref></x14:sparkline>";
  }
  const std::string columns =
      "<x14:sparklineGroup manualMin=\"0\" type=\"column\" displayEmptyCellsAs=\"zero\" high=\"1\" negative=\"1\" "
      "minAxisType=\"custom\" displayXAxis=\"1\"><x14:colorSeries theme=\"5\"/><x14:colorNegative rgb=\"FFD00000\"/>"
      "<x14:colorAxis rgb=\"FF000000\"/><x14:colorMarkers rgb=\"FF00B050\"/><x14:colorHigh rgb=\"FF0070C0\"/>"
      "<x14:sparklines>" + three + "</x14:sparklines></x14:sparklineGroup>";
  const std::string line =
      "<x14:sparklineGroup displayEmptyCellsAs=\"span\" markers=\"1\"><x14:colorSeries rgb=\"FF7030A0\"/>"
      "<x14:sparklines><x14:sparkline><xm:f>S!A5:E5</xm:f><xm:sqref>F5</xm:sqref></x14:sparkline></x14:sparklines>"
      "</x14:sparklineGroup>";
  const std::string ext =
      "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:sparklineGroups "
      "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">" + columns + line +
      "</x14:sparklineGroups></ext></extLst>";
  const Workbook wb = test::open_book(test::layout_package("", ext));
  ASSERT_EQ(wb.sheets.size(), 1u);
  ASSERT_EQ(wb.sheet(0).sparklines.size(), 4u);
  const auto groups = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("<x14:sparklineGroup "); at != std::string::npos;
         at = text.find("<x14:sparklineGroup ", at + 1))
      ++n;
    return n;
  };
  // The groups as written, less the declarations a kept element carries of the prefixes it uses.
  const auto plain = [](std::string text) {
    for (const std::string decl : {" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"",
                                   " xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\""})
      for (std::size_t at = text.find(decl); at != std::string::npos; at = text.find(decl)) text.erase(at, decl.size());
    return text;
  };
  const std::string as_read = plain(saved_sheet(wb, [](Workbook&) {}));
  EXPECT_NE(as_read.find(columns + line), std::string::npos) << as_read;
  expect_same_layout(wb, reopen(wb), "sparkline groups");

  // One sparkline of the three gone: the group keeps its settings and the other two.
  const std::string fewer = saved_sheet(wb, [](Workbook& w) {
    auto& list = w.sheet_mut(0)->sparklines;
    list.erase(list.begin() + 1);
  });
  EXPECT_EQ(groups(fewer), 2u) << fewer;
  EXPECT_NE(fewer.find("<x14:colorHigh rgb=\"FF0070C0\"/><x14:sparklines><x14:sparkline><xm:f>S!A1:E1</xm:f>"
                       "<xm:sqref>F1</xm:sqref></x14:sparkline><x14:sparkline><xm:f>S!A3:E3</xm:f>"
                       "<xm:sqref>F3</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"),
            std::string::npos)
      << fewer;
  // One turned into a line: it leaves the group for one of its own.
  const std::string turned =
      saved_sheet(wb, [](Workbook& w) { w.sheet_mut(0)->sparklines[2].kind = SparklineKind::Line; });
  EXPECT_EQ(groups(turned), 3u) << turned;
  EXPECT_NE(turned.find("displayEmptyCellsAs=\"gap\"><x14:colorSeries theme=\"5\"/><x14:sparklines><x14:sparkline>"
                        "<xm:f>S!A3:E3</xm:f>"),
            std::string::npos)
      << turned;
  // A new sparkline takes a group of its own; the groups read stay as written.
  const std::string added = saved_sheet(wb, [](Workbook& w) {
    w.sheet_mut(0)->sparklines.push_back(Sparkline{CellRef{6, 5}, "A7:E7", SparklineKind::Line, Color(), false, {}});
  });
  EXPECT_EQ(groups(added), 3u) << added;
  EXPECT_NE(plain(added).find(columns + line), std::string::npos) << added;
}

TEST(SheetLayoutRoundTrip, CorpusFilesKeepTheirLayout) {
  const std::filesystem::path root = QV_CORPUS_DIR;
  if (!std::filesystem::exists(root)) QV_CORPUS_MISSING("no corpus");
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx" || ext == ".xltm") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::size_t compared = 0;
  for (const auto& path : files) {
    auto first = read_xlsx(test::read_file(path.string()));
    if (!first) continue;
    auto saved = write_xlsx(first->first, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << path;
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << path;
    expect_same_layout(first->first, second->first, path.string());
    ++compared;
  }
  // The corpus holds packages: a reader that opens none of them passes nothing above.
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace quorvane
