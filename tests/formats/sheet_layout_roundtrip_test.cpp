// Layout, view, protection and page settings through a save and a reopen: from a model, from
// hand-written parts, and from the real files of the corpus.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/corpus.h"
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
    EXPECT_EQ(x.freeze, y.freeze);
    EXPECT_EQ(x.tab_color, y.tab_color);
    EXPECT_EQ(x.show_gridlines, y.show_gridlines);
    EXPECT_EQ(x.show_headings, y.show_headings);
    EXPECT_EQ(x.show_formulas, y.show_formulas);
    EXPECT_EQ(x.show_zeros, y.show_zeros);
    EXPECT_EQ(x.right_to_left, y.right_to_left);
    EXPECT_EQ(x.zoom, y.zoom);
    EXPECT_EQ(x.view, y.view);
    EXPECT_EQ(x.view_active, y.view_active);
    EXPECT_EQ(x.view_top_left, y.view_top_left);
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
  s.freeze = std::pair{3u, 2u};
  s.view_top_left = CellRef{40, 7};
  s.view_active = CellRef{41, 8};
  s.tab_color = Color::theme(4, -250);
  s.show_gridlines = false;
  s.right_to_left = true;
  s.zoom = 400;
  s.view = SheetViewMode::PageLayout;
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
  EXPECT_EQ(s.zoom, 10);
  EXPECT_EQ(s.default_col_width, 8);
  EXPECT_EQ(s.cols.size(), 4u);
  EXPECT_EQ(s.freeze, (std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::pair{0u, 1u})));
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
