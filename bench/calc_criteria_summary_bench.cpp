// Benchmarks: full recalculation of a summary that tests one long column against a key per
// row (SUMIFS, COUNTIFS, AVERAGEIFS, MAXIFS), and of a column of exact XLOOKUPs into one table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "calc_fixture.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t data_rows = 100'000;
constexpr std::uint32_t categories = 20;

std::string category(std::uint32_t c) { return "cat" + std::to_string(100 + c); }

// A: a category per row, B: a number, C: "=B{n}*2"; E1:H20 the summary of each category.
Workbook summary() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < data_rows; ++r) {
    s->set_value(r, 0, Value::text(category((r * 7) % categories)));
    s->set_value(r, 1, Value::number(r % 977));
    s->set_cell(r, 2, Cell::with_formula(Formula("=B" + std::to_string(r + 1) + "*2")));
  }
  const std::string n = std::to_string(data_rows);
  const std::string a = "$A$1:$A$" + n, b = "$B$1:$B$" + n, c = "$C$1:$C$" + n;
  for (std::uint32_t k = 0; k < categories; ++k) {
    const std::string key = "D" + std::to_string(k + 1);
    s->set_value(k, 3, Value::text(category(k)));
    s->set_cell(k, 4, Cell::with_formula(Formula("=SUMIFS(" + c + "," + a + "," + key + ")")));
    s->set_cell(k, 5, Cell::with_formula(Formula("=COUNTIFS(" + a + "," + key + ")")));
    s->set_cell(k, 6, Cell::with_formula(Formula("=AVERAGEIFS(" + b + "," + a + "," + key + ")")));
    s->set_cell(k, 7, Cell::with_formula(Formula("=MAXIFS(" + c + "," + a + "," + key + ")")));
  }
  return wb;
}

void BM_CriteriaSummaryOfLongColumn(benchmark::State& state) {
  const Workbook base = summary();
  Calc calc;
  const Value count = bench::recalc_copies(state, calc, base, CellRef{0, 5});
  if (!(count == Value::number(data_rows / categories))) state.SkipWithError("wrong count");
}
BENCHMARK(BM_CriteriaSummaryOfLongColumn)->Unit(benchmark::kMillisecond);

// A: keys, B: values of a 20,000-row table; D: the keys sought, E "=XLOOKUP(D{n},A:A range,B range)".
void BM_XlookupExactColumn(benchmark::State& state) {
  constexpr std::uint32_t rows = 20'000;
  Workbook base;
  Sheet* s = base.sheet_mut(0);
  const std::string n = std::to_string(rows);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 0, Value::number((r * 7919) % rows));
    s->set_value(r, 1, Value::number(r));
    s->set_value(r, 3, Value::number(r));
    const std::string f = "=XLOOKUP(D" + std::to_string(r + 1) + ",$A$1:$A$" + n + ",$B$1:$B$" + n + ")";
    s->set_cell(r, 4, Cell::with_formula(Formula(f)));
  }
  Calc calc;
  const Value first = bench::recalc_copies(state, calc, base, CellRef{0, 4});
  if (!(first == Value::number(0))) state.SkipWithError("wrong lookup result");
  state.counters["formulas"] = rows;
}
BENCHMARK(BM_XlookupExactColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane::calc
