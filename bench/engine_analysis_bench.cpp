// The analysis tools over the input limit: Descriptive Statistics of one column of 1,000,000
// numbers (read, sort, fifteen report rows written), run through the bus with its edit and undo
// step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 1'000'000;

// One column of numbers in A1:A1000000, spread and repeated so that the sort and the mode work.
WorkbookSnapshot column_of_numbers() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t r = 0; r < rows; ++r)
    sh->set_value(r, 0, Value::number(static_cast<double>(bench::next_random(x) % 100'000) / 8));
  return wb;
}

void run_tool(benchmark::State& state, const char* params) {
  const WorkbookSnapshot original = column_of_numbers();
  Session s;
  s.new_workbook();
  const Json p = *parse_json(params);
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    if (!bench::run_or_skip(state, s, "data.analysisToolPak", p)) return;
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}

void descriptive_million(benchmark::State& state) {
  run_tool(state, R"({"tool":"descriptive","range":"A1:A1000000","output":"C1"})");
}
BENCHMARK(descriptive_million)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane
