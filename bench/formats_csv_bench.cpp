// Throughput of reading and writing delimited text: 100,000 records of 10 mixed fields.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "formats/csv/csv.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

constexpr std::uint32_t rows = 100'000;
constexpr std::uint32_t cols = 10;

std::string sample_text() {
  // The empty shape stands once among the ten, and two quoted shapes hold a comma that must not
  // split the field.
  static const char* const shapes[] = {"42", "\"1,234.50\"", "15%", "2024-03-15", "hello world",
                                       "TRUE", "\"quoted, text\"", "3.25", "", "#N/A"};
  std::string out;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c > 0) out += ',';
      // Ten shapes over ten columns put each shape once in every record, shifted by one: record 0
      // starts with 42, record 1 with 1,234.50.
      out += shapes[(r + c) % std::size(shapes)];
    }
    out += "\r\n";
  }
  return out;
}

// Argument 1: typed fields; 0: every field as text.
void BM_ReadCsv(benchmark::State& state) {
  const std::string text = sample_text();
  CsvOptions options;
  options.typed = state.range(0) != 0;
  std::uint64_t cells = 0;
  for (auto _ : state) {
    auto read = read_csv(text, options);
    cells = read ? read.value().first.sheet(0).cells.len() : 0;
    benchmark::DoNotOptimize(cells);
  }
  // The one empty field of a record must leave no cell, typed or not, so 100,000 records give
  // 900,000 cells. A failed read sets the count to 0 and ends up here as well.
  if (cells != std::uint64_t{rows} * (cols - 1)) state.SkipWithError("wrong cell count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCsv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WriteCsv(benchmark::State& state) {
  auto read = read_csv(sample_text(), {});
  if (!read) {
    state.SkipWithError("read failed");
    return;
  }
  // A reference into `read`, which must outlive the loop. The reading is done before the loop, so
  // only the writing is timed.
  const Workbook& book = read.value().first;
  std::size_t size = 0;
  for (auto _ : state) {
    auto out = write_csv(book, book.sheet(0), ',');
    size = out ? out.value().size() : 0;
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("nothing written");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond);

}  // namespace
