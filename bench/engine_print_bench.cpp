// Printing a tall sheet: pagination alone, and pagination with page rendering into PDF bytes, also
// of a tall table in a built-in style and in a style of the workbook's own.
#include <benchmark/benchmark.h>

#include "engine/print/layout.h"
#include "engine/print/render.h"
#include "model/kept_content/content.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

// `rows` rows of three columns: a number, a text and a number, every tenth row taller.
Workbook tall_sheet(std::uint32_t rows) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s.set_value(r, 0, Value::number(r));
    s.set_value(r, 1, Value::text("item"));
    s.set_value(r, 2, Value::number(r * 0.5));
    if (r % 10 == 0) s.rows[r].size = 30.0f;
  }
  return wb;
}

// Rows that fit one Letter page at 100 %, for checking the page count the slow way.
std::uint64_t expected_pages(const Workbook& wb, std::uint32_t rows) {
  const double room = (792.0 - 2 * 54.0) / 0.75;
  std::uint64_t pages = 1;
  double used = 0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const double h = wb.sheet(0).row_height(r);
    if (r > 0 && used + h - room > 0.01) {
      ++pages;
      used = 0;
    }
    used += h;
  }
  return pages;
}

void BM_PaginateTallSheet(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = tall_sheet(rows);
  const std::uint64_t want = expected_pages(wb, rows);
  std::uint64_t got = 0;
  for (auto _ : state) {
    const auto layouts = print::layouts(wb, print::PrintOptions{});
    got = layouts[0].pages.size();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong page count");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PaginateTallSheet)->Arg(10'000)->Arg(80'000);

// The pages and bytes of the document the last timed step made.
struct Rendered {
  std::uint64_t pages = 0;
  std::size_t bytes = 0;
};

// Lays the workbook out and renders it to PDF in each timed step.
Rendered render_each_step(benchmark::State& state, const Workbook& wb) {
  Rendered last;
  for (auto _ : state) {
    const auto layouts = print::layouts(wb, print::PrintOptions{});
    const auto pdf = print::render_pdf(wb, layouts, "Bench", "");
    last = {static_cast<std::uint64_t>(pdf->pages), static_cast<std::size_t>(pdf->file.size())};
    benchmark::DoNotOptimize(pdf->file.pieces.data());
  }
  return last;
}

void BM_RenderTallSheet(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = tall_sheet(rows);
  const std::uint64_t want = expected_pages(wb, rows);
  const auto [pages, bytes] = render_each_step(state, wb);
  if (pages != want) state.SkipWithError("wrong page count");
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTallSheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The tall sheet as one table with a header, stripes and first and last columns: in a built-in
// style (0), or in a style of the workbook's own that lines every part (1), whose cells each look
// at the parts over them and their neighbours'.
void BM_RenderTallTable(benchmark::State& state) {
  constexpr std::uint32_t rows = 10'000;
  Workbook wb = tall_sheet(rows);
  Table t;
  t.name = "Tall";
  t.range = RangeRef(0, 0, rows - 1, 2);
  t.header_row = true;
  t.banded_rows = t.first_col = t.last_col = true;
  t.style = "TableStyleMedium9";
  if (state.range(0) == 1) {
    t.style = "Lined";
    auto kept = std::make_shared<KeptContent>();
    const std::string line = "<left style=\"thin\"><color rgb=\"FF000000\"/></left><right style=\"thin\"><color "
                             "rgb=\"FF000000\"/></right><top style=\"thin\"><color rgb=\"FF000000\"/></top><bottom "
                             "style=\"thin\"><color rgb=\"FF000000\"/></bottom>";
    KeptTableStyles styles;
    styles.element = "<tableStyles count=\"1\"><tableStyle name=\"Lined\" count=\"4\"><tableStyleElement "
                     "type=\"wholeTable\" dxfId=\"0\"/><tableStyleElement type=\"headerRow\" dxfId=\"1\"/>"
                     "<tableStyleElement type=\"firstRowStripe\" dxfId=\"2\"/><tableStyleElement "
                     "type=\"firstColumn\" dxfId=\"1\"/></tableStyle></tableStyles>";
    styles.dxfs = {"<dxf><border>" + line + "<horizontal style=\"thin\"><color rgb=\"FF808080\"/></horizontal></border></dxf>",
                   "<dxf><font><b/></font><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FF333333\"/>"
                   "</patternFill></fill></dxf>",
                   "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FFFFFFCC\"/></patternFill></fill></dxf>"};
    kept->table_styles = std::move(styles);
    wb.kept = kept;
  }
  wb.sheet_mut(0)->tables.push_back(t);
  const auto [pages, bytes] = render_each_step(state, wb);
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTallTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {

// One page of 2,000 long texts (40 rows of 50 visible columns) on a sheet whose 16,000 other
// columns are hidden between them, with 10,000 merges below the printed rows: every text walks
// over a run of hidden columns, and every neighbour is tested against the merges.
Workbook hidden_columns_sheet() {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  constexpr std::uint32_t step = 321, visible = 50;
  for (std::uint32_t c = 0; c < visible * step; ++c) {
    if (c % step == 0) {
      s.cols[c].size = 10.0f;
    } else {
      s.cols[c].hidden = true;
    }
  }
  for (std::uint32_t r = 0; r < 40; ++r)
    for (std::uint32_t k = 0; k < visible; ++k)
      s.set_value(r, k * step, Value::text("a long text that runs over its neighbours"));
  for (std::uint32_t m = 0; m < 10'000; ++m) {
    const std::uint32_t row = 100 + m / 8, col = (m % 8) * 4;
    s.merges.push_back(RangeRef{CellRef{row, col}, CellRef{row, col + 1}});
  }
  s.print.print_areas = {RangeRef{CellRef{0, 0}, CellRef{39, (visible - 1) * step}}};
  return wb;
}

void BM_RenderHiddenColumnsAndMerges(benchmark::State& state) {
  const Workbook wb = hidden_columns_sheet();
  const std::uint64_t pages = render_each_step(state, wb).pages;
  if (pages != 1) state.SkipWithError("expected one page");
  state.SetItemsProcessed(state.iterations() * 2'000);
}
BENCHMARK(BM_RenderHiddenColumnsAndMerges)->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane

#include <jpeglib.h>
#include <png.h>

#include "model/features/chart.h"
#include "model/features/picture.h"

namespace quorvane {
namespace QV_UNITY_ID {

void png_sink(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png))->insert(
      static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png))->end(), data, data + n);
}
void png_no_flush(png_structp) {}

// A side × side RGB picture of a gradient, as PNG or as JPEG.
std::vector<std::uint8_t> picture_bytes(std::uint32_t side, bool jpeg) {
  std::vector<std::uint8_t> row(std::size_t{side} * 3), out;
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 / 3);
  if (jpeg) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = side;
    c.image_height = side;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    JSAMPROW r = row.data();
    while (c.next_scanline < side) jpeg_write_scanlines(&c, &r, 1);
    jpeg_finish_compress(&c);
    out.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_sink, png_no_flush);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < side; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// 50 column charts and 50 pictures of 2,000 × 2,000 pixels (half PNG, half JPEG) down a sheet
// of 40 pages, many of them straddling two pages.
Workbook objects_sheet() {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 10; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) s.set_value(r, c, Value::number(r * 3 + c + 1));
  s.set_value(1799, 9, Value::text("end"));
  const auto png = make_image_bytes(picture_bytes(2'000, false));
  const auto jpeg = make_image_bytes(picture_bytes(2'000, true));
  for (std::uint32_t k = 0; k < 50; ++k) {
    Chart chart;
    chart.anchor = Anchor{CellRef{k * 36, 0}, 0, 5, 300, 250, AnchorMode::MoveAndSize};
    Series series;
    series.values = "Sheet1!$A$1:$A$10";
    chart.series.push_back(series);
    s.charts.push_back(chart);
    Image img;
    img.anchor = Anchor{CellRef{k * 36 + 10, 5}, 0, 0, 250, 250, AnchorMode::MoveAndSize};
    img.data = k % 2 ? jpeg : png;
    s.images.push_back(img);
  }
  return wb;
}

void BM_RenderChartsAndPictures(benchmark::State& state) {
  const Workbook wb = objects_sheet();
  const auto [pages, bytes] = render_each_step(state, wb);
  if (pages < 40) state.SkipWithError("expected 40 pages");
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderChartsAndPictures)->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
