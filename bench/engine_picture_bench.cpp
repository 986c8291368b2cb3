// Proving a picture for a cell whole: the largest RGB PNG a cell accepts (8192 x 1953), decoded
// row by row within the 64 MiB budget, alone and through "insert.picture".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

#include "engine/file/file_bytes.h"
#include "engine/image/decode.h"
#include "engine_fixture.h"
#include "json/json.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

void append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void no_flush(png_structp) {}

// Rows that differ from each other, so that filters and inflation do real work.
std::string largest_cell_png() {
  constexpr std::uint32_t width = 8192, height = 1953;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>((i * 7 + y * 13 + (i * y >> 9)) & 0xFF);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

const std::string& picture() {
  static const std::string bytes = largest_cell_png();
  return bytes;
}

void BM_DecodeLargestCellPng(benchmark::State& state) {
  const image::Limits limits{.memory = std::uint64_t{64} << 20, .max_side = 8192};
  picture();  // encoded once, outside the timing
  for (auto _ : state) {
    const bool ok = image::decodes(picture(), limits);
    if (!ok) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8192 * 1953 * 3);
}
BENCHMARK(BM_DecodeLargestCellPng)->Unit(benchmark::kMillisecond);

void BM_InsertLargestCellPicture(benchmark::State& state) {
  JsonObject params;
  params.set("placement", Json("cell"));
  params.set("at", Json("B2"));
  params.set("base64", Json(io::base64_encode(picture())));
  const Json p(std::move(params));
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.new_workbook();
    state.ResumeTiming();
    if (!bench::run_or_skip(state, s, "insert.picture", p)) break;
  }
}
BENCHMARK(BM_InsertLargestCellPicture)->Unit(benchmark::kMillisecond);

}  // namespace
