// Making a table: over a filled block (its cells move down for the header row), over the largest
// empty block allowed, and beside a million stored cells that the array-formula check walks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::shared_ptr<const Workbook> filled(std::uint32_t rows, std::uint32_t cols, std::uint32_t first_col) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) sh.set_value(r, first_col + c, Value::number(r * 7.0 + c));
  return std::make_shared<const Workbook>(std::move(wb));
}

// Runs the command on a fresh copy of the base workbook at every iteration.
void run_table(benchmark::State& state, const std::shared_ptr<const Workbook>& base, const char* params) {
  Session s;
  s.new_workbook();
  const Json p = *parse_json(params);
  for (auto _ : state) {
    bench::restore(state, s, base);
    if (!bench::run_or_skip(state, s, "insert.table", p)) break;
  }
}

void filled_block(benchmark::State& state) {
  run_table(state, filled(1'000, 1'000, 0), R"({"range":"A1:ALL1000"})");
}
BENCHMARK(filled_block)->Unit(benchmark::kMillisecond);

void largest_empty_block(benchmark::State& state) {
  run_table(state, std::make_shared<const Workbook>(), R"({"range":"A1:NTP5000"})");
}
BENCHMARK(largest_empty_block)->Unit(benchmark::kMillisecond);

void array_scan(benchmark::State& state) {
  run_table(state, filled(1'000, 1'000, 10), R"({"range":"A1:B2","header":true})");
}
BENCHMARK(array_scan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
