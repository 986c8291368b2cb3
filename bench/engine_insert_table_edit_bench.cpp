// Renaming a table that 100,000 formulas name or not, and converting a million-cell table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Table make_table(std::string name, RangeRef range, std::uint32_t id) {
  Table t;
  t.id = id;
  t.name = std::move(name);
  t.range = range;
  t.style = "TableStyleMedium2";
  for (std::uint32_t c = range.start.col; c <= range.end.col; ++c)
    t.columns.push_back(TableColumn{.name = "C" + std::to_string(c + 1)});
  return t;
}

// A ten-row table Sales in A1:B11 and 100,000 formulas below it, every other one naming it.
std::shared_ptr<const Workbook> many_formulas() {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::text("C1"));
  sh.set_value(0, 1, Value::text("C2"));
  for (std::uint32_t r = 1; r <= 10; ++r) sh.set_value(r, 0, Value::number(r));
  sh.tables.push_back(make_table("Sales", RangeRef(0, 0, 10, 1), 1));
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    const std::uint32_t row = 20 + i / 10, col = i % 10;
    const char* text = i % 2 == 0 ? "COUNT(Sales[C1])+1" : "$A$2*2";
    sh.set_cell(row, col, Cell::with_formula(Formula(text)));
  }
  return std::make_shared<const Workbook>(std::move(wb));
}

// A 1,000 × 1,000 table of numbers under a header row.
std::shared_ptr<const Workbook> big_table() {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  for (std::uint32_t c = 0; c < 1'000; ++c) sh.set_value(0, c, Value::text("C" + std::to_string(c + 1)));
  for (std::uint32_t r = 1; r < 1'000; ++r)
    for (std::uint32_t c = 0; c < 1'000; ++c) sh.set_value(r, c, Value::number(r + c));
  sh.tables.push_back(make_table("Big", RangeRef(0, 0, 999, 999), 1));
  return std::make_shared<const Workbook>(std::move(wb));
}

// Tables over whole columns, as files have them, with a few hundred rows of data: A:E is styled
// in full, A:Z only down to its data.
std::shared_ptr<const Workbook> whole_columns(std::uint32_t cols) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  for (std::uint32_t c = 0; c < cols; ++c) sh.set_value(0, c, Value::text("C" + std::to_string(c + 1)));
  for (std::uint32_t r = 1; r < 500; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) sh.set_value(r, c, Value::number(r + c));
  sh.tables.push_back(make_table("Whole", RangeRef(0, 0, CellRef::max_row, cols - 1), 1));
  return std::make_shared<const Workbook>(std::move(wb));
}

void run_on(benchmark::State& state, const std::shared_ptr<const Workbook>& base, const char* id, const char* params) {
  Session s;
  s.new_workbook();
  const Json p = *parse_json(params);
  for (auto _ : state) {
    bench::restore(state, s, base);
    if (!bench::run_or_skip(state, s, id, p)) break;
  }
}

void rename_table(benchmark::State& state) {
  run_on(state, many_formulas(), "table.rename", R"({"table":"Sales","name":"Revenue"})");
}
BENCHMARK(rename_table)->Unit(benchmark::kMillisecond);

void convert_table(benchmark::State& state) { run_on(state, big_table(), "table.convertToRange", R"({"table":"Big"})"); }
BENCHMARK(convert_table)->Unit(benchmark::kMillisecond);

void convert_whole_columns(benchmark::State& state) {
  run_on(state, whole_columns(static_cast<std::uint32_t>(state.range(0))), "table.convertToRange",
         R"({"table":"Whole"})");
}
BENCHMARK(convert_whole_columns)->Arg(5)->Arg(26)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
