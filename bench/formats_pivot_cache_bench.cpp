// Rebuilding a pivot cache at save time over a 100,000-row source with text and number columns.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/xlsx/pivots/pivot_cache.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Row 0 takes the headings and the data fills rows 1 to `rows`, so the sheet is one row longer
// than the argument.
Workbook source_book(std::uint32_t rows) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->name = "Data";
  const char* heads[] = {"Region", "Product", "Date", "Sales"};
  for (std::uint32_t c = 0; c < 4; ++c) s->set_value(0, c, Value::text(heads[c]));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    // The remainders bound the distinct values: 12 regions, 500 products and 700 dates, however
    // many rows there are. Row 100,000 gets Region 4, Product 0, date 45600 and sales 125000.
    s->set_value(r, 0, Value::text("Region " + std::to_string(r % 12)));
    s->set_value(r, 1, Value::text("Product " + std::to_string(r % 500)));
    s->set_value(r, 2, Value::number(45000 + r % 700));
    s->set_value(r, 3, Value::number(r * 1.25));
  }
  return wb;
}

void BM_BuildCache(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = source_book(rows);
  PivotTable t;
  // One more than the data rows, for the headings: 100,000 rows give Data!A1:D100001.
  t.source = "Data!A1:D" + std::to_string(rows + 1);
  t.rows = {PivotField{"Region", PivotSort::Asc, PivotDateGroup::None, {}},
            PivotField{"Date", PivotSort::Asc, PivotDateGroup::Months, {}}};
  t.columns = {PivotField{"Date", PivotSort::Asc, PivotDateGroup::Years, {}}};
  t.values = {PivotValue{"Sales", PivotFunc::Sum, "", PivotShowAs::Normal, std::nullopt}};
  std::size_t record_bytes = 0;
  for (auto _ : state) {
    auto cache = pivot::build_cache(wb, t, 0);
    // A failed build and a cache without records both give 0, which the check after the loop
    // reports as an error.
    record_bytes = cache && cache->records ? cache->records->size() : 0;
    benchmark::DoNotOptimize(record_bytes);
  }
  if (record_bytes == 0) state.SkipWithError("no records were built");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BuildCache)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
