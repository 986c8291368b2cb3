// JSON workbook file throughput: writing and reading a workbook of 1,000,000 cells, in MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "model/workbook_json.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Times writing a generated workbook to JSON text and reading such text back. Both benchmarks use
// the same deterministic workbook, and the read one turns it into text once, before its timed
// loop. Throughput is counted in bytes of JSON, so it depends on how the cells are spelled as well
// as on their number.
constexpr std::uint32_t rows = 100'000;
constexpr std::uint32_t cols = 10;

// Numbers, texts and formulas mixed as a data sheet has them.
Workbook big_workbook() {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c == 9) {
        // Formula rows count from 1 while r counts from 0: r = 4 gives SUM(A5:I5), the nine cells
        // to the left in the same row.
        s.cells.set(r, c, Cell::with_formula(Formula::unparsed("SUM(A" + std::to_string(r + 1) + ":I" + std::to_string(r + 1) + ")")));
      } else if (c == 0) {
        s.cells.set(r, c, Cell(Value::text("item " + std::to_string(r))));
      } else {
        // Steps of a quarter are exact in binary, for example 2.75 at r = 3, c = 2.
        s.cells.set(r, c, Cell(Value::number(r * 0.25 + c)));
      }
    }
  }
  return wb;
}

void write_workbook(benchmark::State& state) {
  const Workbook wb = big_workbook();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_workbook_json(wb);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  if (bytes == 0) state.SkipWithError("nothing written");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["cells"] = static_cast<double>(wb.sheet(0).cells.len());
}
BENCHMARK(write_workbook)->Unit(benchmark::kMillisecond);

void read_workbook(benchmark::State& state) {
  const std::string text = write_workbook_json(big_workbook());
  std::uint64_t cells = 0;
  bool ok = true;
  for (auto _ : state) {
    auto wb = read_workbook_json(text);
    // One failed read in any iteration keeps ok false. The cell count alone would not show it,
    // since cells holds the value from the last read that succeeded.
    ok = ok && static_cast<bool>(wb);
    if (wb) cells = wb->sheet(0).cells.len();
    benchmark::DoNotOptimize(wb);
  }
  if (!ok || cells != std::uint64_t{rows} * cols) state.SkipWithError("workbook did not read back whole");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_workbook)->Unit(benchmark::kMillisecond);

}  // namespace
