// Saving a sheet of 200,000 × 10 plain values as delimited text and as a package through the file
// dispatch, and straight into a file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <random>
#include <string>

#include "engine/file/file_io.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Numbers with up to four decimals, whole numbers and a text column with repeats.
const Workbook& values_book() {
  static const Workbook wb = [] {
    Workbook w;
    Sheet* s = w.sheet_mut(0);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> n(-999'999, 999'999);
    for (std::uint32_t r = 0; r < 200'000; ++r)
      for (std::uint32_t c = 0; c < 10; ++c) {
        if (c == 3) s->set_value(r, c, Value::text("item " + std::to_string(n(rng) % 5000)));
        else if (c % 2 == 0) s->set_value(r, c, Value::number(n(rng)));
        else s->set_value(r, c, Value::number(n(rng) / 10000.0));
      }
    return w;
  }();
  return wb;
}

void save_values(benchmark::State& state, const char* name) {
  const Workbook& wb = values_book();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = io::save_bytes(wb, name);
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("save failed");
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK_CAPTURE(save_values, csv, "out.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_values, xlsx, "out.xlsx")->Unit(benchmark::kMillisecond);

void save_values_file(benchmark::State& state) {
  const Workbook& wb = values_book();
  const std::string path = "/tmp/qv-save-bench-" + std::to_string(::getpid()) + ".xlsx";
  std::uint64_t size = 0;
  for (auto _ : state) {
    auto written = io::save_file(wb, path);
    size = written ? *written : 0;
    benchmark::DoNotOptimize(size);
  }
  ::unlink(path.c_str());
  if (size == 0) state.SkipWithError("save failed");
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(save_values_file)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
