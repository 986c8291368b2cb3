// Opening and saving workbooks of 100,000 × 10 and 1,000,000 × 10 cells, values only and with a formula column.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "xlsx/xlsx_read.h"
#include "xlsx/xlsx_write.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// rows × 10 cells: numbers, every third column text; with `formulas` the last column sums its row.
Workbook make_book(std::uint32_t rows, bool formulas) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 10; ++c) {
      if (formulas && c == 9) {
        Cell cell = Cell::with_formula(Formula("SUM(A" + std::to_string(r + 1) + ":I" + std::to_string(r + 1) + ")"));
        cell.value = Value::number(r);
        s->cells.set(r, c, std::move(cell));
      } else if (c % 3 == 2) {
        s->cells.set(r, c, Cell(Value::text("t" + std::to_string(r % 1000))));
      } else {
        s->cells.set(r, c, Cell(Value::number(r * 10.0 + c + 0.25)));
      }
    }
  return wb;
}

const std::string& package(std::uint32_t rows, bool formulas) {
  static std::map<std::pair<std::uint32_t, bool>, std::string> cache;
  auto& p = cache[{rows, formulas}];
  if (p.empty()) p = *write_xlsx(make_book(rows, formulas), XlsxKind::Workbook);
  return p;
}

void open_book(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const std::string& bytes = package(rows, state.range(1) != 0);
  std::uint64_t cells = 0;
  for (auto _ : state) {
    auto r = read_xlsx(bytes);
    cells = r ? r->first.sheet(0).cells.len() : 0;
    benchmark::DoNotOptimize(cells);
  }
  if (cells != std::uint64_t(rows) * 10) state.SkipWithError("wrong cell count");
  state.counters["cells"] = static_cast<double>(cells);
}

void save_book(benchmark::State& state) {
  const Workbook wb = make_book(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0);
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = write_xlsx(wb, XlsxKind::Workbook);
    size = r ? r->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("save failed");
  state.counters["bytes"] = static_cast<double>(size);
}

// Rows of 10 cells; "formulas" 1 makes the last column a formula over the other nine.
BENCHMARK(open_book)->ArgNames({"rows", "formulas"})->Args({100'000, 0})->Args({100'000, 1})->Args({1'000'000, 0})
    ->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(save_book)->ArgNames({"rows", "formulas"})->Args({100'000, 0})->Args({100'000, 1})->Args({1'000'000, 0})
    ->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
