// The analysis tools over the input limit, run through the bus with its edit and undo step:
// Descriptive Statistics of one column of 1,000,000 numbers (read, sort, fifteen report rows
// written), and Regression of one column on eight whose 1,000,000 cells fill the X range (the
// fit, and the residual table of 125,000 rows).
#include <benchmark/benchmark.h>

#include <cmath>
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

constexpr std::uint32_t observations = 125'000;
constexpr std::uint32_t x_columns = 8;

// Y in A, eight X columns in B:I: each X a spread of random numbers, Y a noisy sum of them, so
// that no column is collinear with the others.
WorkbookSnapshot regression_data() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t r = 0; r < observations; ++r) {
    double y = static_cast<double>(bench::next_random(x) % 1000) / 100;
    for (std::uint32_t c = 1; c <= x_columns; ++c) {
      const double v = static_cast<double>(bench::next_random(x) % 100'000) / 8;
      sh->set_value(r, c, Value::number(v));
      y += static_cast<double>(c) * v;
    }
    sh->set_value(r, 0, Value::number(y));
  }
  return wb;
}

void regression_million(benchmark::State& state) {
  const WorkbookSnapshot original = regression_data();
  Session s;
  s.new_workbook();
  const Json p = *parse_json(R"({"tool":"regression","inputY":"A1:A125000","inputX":"B1:I125000","output":"K1",)"
                             R"("residuals":true})");
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    if (!bench::run_or_skip(state, s, "data.analysisToolPak", p)) return;
  }
  // The coefficient of the last X column (L25) must be near its weight.
  const Value slope = (*s.doc())->wb->sheet(0).value(16 + x_columns, 11);
  if (!slope.is_number() || std::abs(slope.as_number() - x_columns) > 1e-3) state.SkipWithError("wrong fit");
  state.SetItemsProcessed(state.iterations() * std::int64_t(observations) * (x_columns + 1));
}
BENCHMARK(regression_million)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane
