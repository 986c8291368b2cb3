// compute over a million records: 100,000 row items by 12 column items with a Sum and a
// RunningTotal value field, and the same with 70,000 row items, the most whose report fits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/pivot/compute.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t record_count = 1'000'000;
constexpr std::uint32_t column_items = 12;

// Row item k of record i is a text "Item k", spread over the records in a scattered order; the
// column item a year; the sales a small whole number.
std::uint32_t row_item(std::uint32_t i, std::uint32_t items) { return std::uint32_t((std::uint64_t(i) * 7919) % items); }
double sales(std::uint32_t i) { return double(i % 97); }

std::shared_ptr<const Workbook> records(std::uint32_t items) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::text("Item"));
  sh.set_value(0, 1, Value::text("Year"));
  sh.set_value(0, 2, Value::text("Sales"));
  std::vector<Value> names;
  names.reserve(items);
  for (std::uint32_t k = 0; k < items; ++k) names.push_back(Value::text("Item " + std::to_string(k)));
  for (std::uint32_t i = 0; i < record_count; ++i) {
    sh.set_value(i + 1, 0, names[row_item(i, items)]);
    sh.set_value(i + 1, 1, Value::number(2013 + i % column_items));
    sh.set_value(i + 1, 2, Value::number(sales(i)));
  }
  return std::make_shared<const Workbook>(std::move(wb));
}

PivotTable definition() {
  PivotTable p;
  p.source = "A:C";
  p.rows = {PivotField{"Item"}};
  p.columns = {PivotField{"Year"}};
  p.values = {PivotValue{"Sales", PivotFunc::Sum, "Sum of Sales"},
              PivotValue{"Sales", PivotFunc::Sum, "Running", PivotShowAs::RunningTotal}};
  return p;
}

// 100,000 row items: the report (100,004 rows of 27 cells) is past the 2,000,000-cell limit,
// found once every record is in and the lines are laid out.
void pivot_million_records(benchmark::State& state) {
  const auto wb = records(100'000);
  const PivotTable p = definition();
  for (auto _ : state) {
    auto out = pivot::compute(*wb, p, 0);
    if (out || out.error() != pivot::report_too_large) state.SkipWithError("the report should be too large");
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(record_count));
}
BENCHMARK(pivot_million_records)->Unit(benchmark::kMillisecond)->Iterations(2);

// 70,000 row items: the whole report is built (1,890,108 cells).
void pivot_million_records_report(benchmark::State& state) {
  constexpr std::uint32_t items = 70'000;
  const auto wb = records(items);
  const PivotTable p = definition();
  double total = 0;
  for (std::uint32_t i = 0; i < record_count; ++i) total += sales(i);
  for (auto _ : state) {
    auto out = pivot::compute(*wb, p, 0);
    if (!out) {
      state.SkipWithError(out.error().c_str());
      break;
    }
    const pivot::Grid& g = out->grid;
    // The grand total, and the running total of the last row item over every year.
    const Value& grand = g.at(g.row_count() - 1, g.width() - 2).value;
    const Value& running = g.at(g.row_count() - 2, g.width() - 1).value;
    if (g.row_count() != items + 4 || !grand.is_number() || grand.as_number() != total || !running.is_number() ||
        running.as_number() != total)
      state.SkipWithError("wrong report");
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(record_count));
}
BENCHMARK(pivot_million_records_report)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quorvane

