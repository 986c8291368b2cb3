// Print options, paper sizes and pagination: the printed range, geometry, bands and limits.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/print/layout.h"
#include "engine/print/options.h"
#include "json/json_reader.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

using print::layout_sheet;
using print::PrintOptions;
using print::SheetLayout;
using print::Span;

RangeRef range(std::string_view a1) { return RangeRef::parse(a1).value(); }

void put(Workbook& wb, std::string_view a1, std::size_t sheet = 0) {
  const CellRef at = CellRef::parse(a1).value();
  wb.sheet_mut(sheet)->set_value(at.row, at.col, Value::number(1));
}

SheetLayout lay(const Workbook& wb, PrintOptions o = {}, std::optional<RangeRef> r = std::nullopt) {
  return layout_sheet(wb, wb.active_sheet, o, r).value();
}

TEST(KnownPaper, FoldsNamesAndKnowsOnlyTheTable) {
  struct Case {
    const char* name;
    std::optional<std::pair<float, float>> size;
  } cases[] = {
      {"Letter", std::pair{612.0f, 792.0f}},     {"us-letter", std::pair{612.0f, 792.0f}},
      {"US_Letter", std::pair{612.0f, 792.0f}},  {" a4 ", std::pair{595.28f, 841.89f}},
      {"11 x 17", std::pair{792.0f, 1224.0f}},   {"Tabloid", std::pair{792.0f, 1224.0f}},
      {"LEDGER", std::pair{1224.0f, 792.0f}},    {"b5", std::pair{498.9f, 708.66f}},
      {"ISO A4", std::nullopt},                  {"A6", std::nullopt},
      {"Letter Small", std::nullopt},            {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = print::known_paper(c.name);
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (got) {
      EXPECT_EQ(got->width, c.size->first);
      EXPECT_EQ(got->height, c.size->second);
    }
  }
}

TEST(Pagination, EmptySheetPrintsA1OnLetter) {
  const Workbook wb;
  const SheetLayout l = lay(wb);
  EXPECT_EQ(l.range, range("A1"));
  EXPECT_EQ(l.page_width, 612.0f);
  EXPECT_EQ(l.page_height, 792.0f);
  EXPECT_FLOAT_EQ(l.margins[0], 50.4f);
  EXPECT_FLOAT_EQ(l.margins[2], 54.0f);
  EXPECT_EQ(l.scale, 1.0f);
  EXPECT_EQ(l.pages, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}));
  EXPECT_TRUE(l.cut.empty());
}

TEST(Pagination, WholeColumnAreasClipToUsedCells) {
  struct Case {
    std::vector<const char*> cells;
    const char* area;
    const char* want;
  } cases[] = {
      {{"A1", "E10"}, "A:C", "A1:C10"},
      {{"H20", "H30"}, "A:C", "A1:C30"},
      {{}, "B:C", "B1"},
      {{"A3"}, "5:9", "A5"},              // used cells end above the area
      {{"B2", "K40"}, "2:4", "A2:K4"},    // whole rows keep their first column
      {{"A1", "Z99"}, "B2:C3", "B2:C3"},  // a plain area prints as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    Workbook wb;
    for (const char* cell : c.cells) put(wb, cell);
    wb.sheet_mut(0)->print.print_areas = {range(c.area)};
    EXPECT_EQ(print::print_range(wb.sheet(0)), range(c.want));
    // A range given by the caller is clipped the same way.
    wb.sheet_mut(0)->print.print_areas.clear();
    EXPECT_EQ(lay(wb, {}, range(c.area)).range, range(c.want));
  }
}

TEST(Pagination, ObjectsWidenThePrintedRange) {
  Workbook wb;
  put(wb, "B2");
  Image img;
  img.anchor.cell = CellRef{4, 1};
  img.anchor.width = 64 * 3 + 10;  // reaches into the fourth column after its anchor
  img.anchor.height = -5;          // a negative size counts as none
  wb.sheet_mut(0)->images.push_back(img);
  EXPECT_EQ(print::print_range(wb.sheet(0)), range("B2:E5"));
  EXPECT_EQ(print::print_range(Workbook().sheet(0)), std::nullopt);
}

TEST(Pagination, HugeMarginsLeaveOneInch) {
  Workbook wb;
  wb.sheet_mut(0)->print.margins = {20, 25, 20, 20, std::numeric_limits<float>::quiet_NaN(), 30};
  const SheetLayout l = lay(wb);
  EXPECT_FLOAT_EQ(l.page_width - l.margins[0] - l.margins[1], 72.0f);
  EXPECT_FLOAT_EQ(l.page_height - l.margins[2] - l.margins[3], 72.0f);
  EXPECT_FLOAT_EQ(l.hf_margins[0], 36.0f);  // not a number counts as half an inch
  EXPECT_FLOAT_EQ(l.hf_margins[1], 1440.0f);  // header and footer are never shrunk, only capped
}

TEST(Pagination, RowsBandByHeightBreaksAndTitles) {
  Workbook wb;
  put(wb, "A1");
  put(wb, "A100");
  // 792 - 2 × 54 = 684 points = 912 pixels = 45.6 default rows.
  SheetLayout l = lay(wb);
  ASSERT_EQ(l.row_bands.size(), 3u);
  EXPECT_EQ(l.row_bands[0], (Span{0, 44}));
  EXPECT_EQ(l.row_bands[2], (Span{90, 99}));

  wb.sheet_mut(0)->print.row_breaks = {10, 5};  // unsorted, as a file may hold them
  l = lay(wb);
  EXPECT_EQ(l.row_bands[0], (Span{0, 4}));
  EXPECT_EQ(l.row_bands[1], (Span{5, 9}));
  EXPECT_EQ(l.row_bands[2], (Span{10, 54}));

  // Title rows 1-2 print in place on page 1 and take room from every later page.
  wb.sheet_mut(0)->print.row_breaks.clear();
  wb.sheet_mut(0)->print.title_rows = std::pair{1u, 0u};
  l = lay(wb);
  EXPECT_EQ(l.title_rows, (Span{0, 1}));
  EXPECT_EQ(l.row_bands[0], (Span{0, 44}));
  EXPECT_EQ(l.row_bands[1], (Span{45, 87}));

  // A row taller than the page gets a band of its own.
  wb.sheet_mut(0)->print.title_rows.reset();
  wb.sheet_mut(0)->rows[3].size = 5000.0f;
  l = lay(wb);
  EXPECT_EQ(l.row_bands[0], (Span{0, 2}));
  EXPECT_EQ(l.row_bands[1], (Span{3, 3}));
}

TEST(Pagination, PagesRunDownThenAcross) {
  Workbook wb;
  put(wb, "A1");
  put(wb, "Z60");
  const SheetLayout l = lay(wb);
  // 612 - 2 × 50.4 = 511.2 points = 681.6 pixels = 10.65 columns.
  ASSERT_EQ(l.col_bands.size(), 3u);
  ASSERT_EQ(l.row_bands.size(), 2u);
  EXPECT_EQ(l.pages, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
}

TEST(Pagination, ScaleAndFitting) {
  Workbook wb;
  put(wb, "A1");
  put(wb, "AZ300");
  wb.sheet_mut(0)->print.row_breaks = {10};
  struct Case {
    std::uint16_t scale;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> fit;
    std::optional<bool> option;
    float want_scale;
  } cases[] = {
      {5, std::nullopt, std::nullopt, 0.1f},
      {1000, std::nullopt, std::nullopt, 4.0f},
      {100, std::nullopt, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    wb.sheet_mut(0)->print.scale = c.scale;
    wb.sheet_mut(0)->print.fit_to = c.fit;
    PrintOptions o;
    o.fit_to_page = c.option;
    const SheetLayout l = lay(wb, o);
    EXPECT_FLOAT_EQ(l.scale, c.want_scale);
    EXPECT_TRUE(l.manual_breaks);
    EXPECT_EQ(l.row_bands[0].second, 9u);
  }
  // One page wide, free down: the scale drops until the columns fit, breaks are ignored and
  // the rows take what pages they need.
  wb.sheet_mut(0)->print.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 0};
  SheetLayout l = lay(wb);
  EXPECT_FALSE(l.manual_breaks);
  EXPECT_EQ(l.col_bands.size(), 1u);
  EXPECT_GT(l.row_bands.size(), 1u);
  EXPECT_NE(l.row_bands[0].second, 9u);
  EXPECT_LT(l.scale, 0.25f);
  EXPECT_GE(l.scale, 0.1f);

  // Fitting never enlarges, and the option wins over the sheet's setting.
  Workbook small;
  put(small, "A1");
  put(small, "B3");
  small.sheet_mut(0)->print.fit_to = std::pair<std::uint16_t, std::uint16_t>{0, 0};
  EXPECT_EQ(lay(small).scale, 1.0f);
  PrintOptions fit;
  fit.fit_to_page = true;
  l = lay(wb, fit);
  EXPECT_EQ(l.pages.size(), 1u);
  EXPECT_GT(l.scale, 0.1f);
  EXPECT_LT(l.scale, 0.2f);
  // Too tall for one page even at the smallest scale: fitting stops there.
  put(wb, "A5000");
  l = lay(wb, fit);
  EXPECT_EQ(l.scale, 0.1f);
  EXPECT_GT(l.pages.size(), 1u);
}

TEST(Pagination, HeadingsSizeFromLastRowAndDefaultHeight) {
  struct Case {
    const char* last;
    float default_height;
    float width;
    float height;
  } cases[] = {{"A150", 20, 31, 20}, {"A9", 8, 17, 10}, {"A1000", 75, 38, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    Workbook wb;
    put(wb, "A1");
    put(wb, c.last);
    wb.sheet_mut(0)->default_row_height = c.default_height;
    wb.sheet_mut(0)->print.headings = true;
    const SheetLayout l = lay(wb);
    EXPECT_EQ(l.heading_width, c.width);
    EXPECT_EQ(l.heading_height, c.height);
  }
}

TEST(Pagination, LandscapeSwapsTheStoredSize) {
  Workbook wb;
  wb.sheet_mut(0)->print.orientation = Orientation::Landscape;
  wb.sheet_mut(0)->print.paper = "Ledger";
  SheetLayout l = lay(wb);
  EXPECT_EQ(l.page_width, 792.0f);
  EXPECT_EQ(l.page_height, 1224.0f);
  wb.sheet_mut(0)->print.paper = "Folio";  // unknown: Letter
  l = lay(wb);
  EXPECT_EQ(l.page_width, 792.0f);
  EXPECT_EQ(l.page_height, 612.0f);
}

TEST(Pagination, AllSheetsSkipHiddenAndEmptySheets) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Hidden")));
  wb.sheets.push_back(Workbook::share(Sheet("Empty")));
  wb.sheets.push_back(Workbook::share(Sheet("Full")));
  put(wb, "C3", 1);
  put(wb, "C3", 3);
  wb.sheet_mut(1)->visibility = Visibility::Hidden;
  PrintOptions all;
  all.all_sheets = true;
  auto got = print::layouts(wb, all);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sheet, 3u);

  // The active sheet prints when a range is given for it, even when it is empty.
  wb.active_sheet = 2;
  all.range = range("B2:C3");
  got = print::layouts(wb, all);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].sheet, 2u);
  EXPECT_EQ(got[0].range, range("B2:C3"));

  // Nothing anywhere: the active sheet alone, so an empty workbook still prints a page.
  Workbook empty;
  empty.sheets.push_back(Workbook::share(Sheet("Two")));
  empty.active_sheet = 1;
  all.range.reset();
  got = print::layouts(empty, all);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sheet, 1u);
  EXPECT_EQ(got[0].pages.size(), 1u);
}

TEST(Pagination, LimitsRecordWhatTheyLeaveOut) {
  Workbook wb;
  put(wb, "A1");
  put(wb, "A100000");
  wb.sheet_mut(0)->rows[0].size = 2000.0f;  // a band of its own
  std::vector<std::uint32_t> breaks;
  for (std::uint32_t r = 1; r < 3000; ++r) breaks.push_back(r);
  wb.sheet_mut(0)->print.row_breaks = breaks;
  const SheetLayout l = lay(wb);
  ASSERT_EQ(l.row_bands.size(), print::max_bands);
  EXPECT_EQ(l.row_bands.back(), (Span{1999, 1999}));
  ASSERT_EQ(l.cut.size(), 1u);
  EXPECT_EQ(l.cut[0], "sheet `Sheet1`: rows from 2001 on are not printed: a sheet prints at most 2,000 bands of rows");

  // 80,000 rows by 11 columns make 2 × 1,778 pages: the print keeps 2,000 and says where it
  // stopped; a later sheet is left out whole.
  Workbook two;
  put(two, "A1");
  put(two, "K80000");
  two.sheets.push_back(Workbook::share(Sheet("Next")));
  put(two, "A1", 1);
  PrintOptions all;
  all.all_sheets = true;
  std::vector<std::string> skipped;
  const auto got = print::layouts(two, all, &skipped);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pages.size(), print::max_pages);
  const auto warnings = print::cut_warnings(got, skipped);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "sheet `Sheet1`: the pages from cell K9991 on are not printed: a print holds at most 2,000 pages");
  EXPECT_EQ(warnings[1], "sheet `Next` is not printed: a print holds at most 2,000 pages");
}

TEST(Block, RectMeasuresInsideAndOutsideTheBlock) {
  Workbook wb;
  wb.sheet_mut(0)->cols[2].size = 100.0f;
  print::Block b;
  b.workbook = &wb;
  b.sheet = &wb.sheet(0);
  b.first_row = 1;
  b.last_row = 2;
  b.first_col = 1;
  b.last_col = 2;
  b.unit = 0.5;
  b.xs = {10, 42, 92};
  b.ys = {20, 30, 40};
  struct Case {
    const char* range;
    print::Block::Rect want;
  } cases[] = {
      {"B2", {10, 20, 32, 10}},
      {"B2:C3", {10, 20, 82, 20}},
      {"A1", {-22, 10, 32, 10}},      // before the block: measured back from its first edge
      {"D4:D5", {92, 40, 32, 20}},    // the edge after the last column is still in the list
      {"E2", {124, 20, 32, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const auto r = b.rect(range(c.range));
    EXPECT_DOUBLE_EQ(r.x, c.want.x);
    EXPECT_DOUBLE_EQ(r.y, c.want.y);
    EXPECT_DOUBLE_EQ(r.w, c.want.w);
    EXPECT_DOUBLE_EQ(r.h, c.want.h);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
