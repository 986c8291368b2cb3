// Opening a workbook whose formulas are filled down their columns and written in full in every
// cell, as saved files write them: 100,000 rows of nine formula columns over five value columns
// and a 1,000-row lookup sheet. Reading only, no recalculation.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Workbook make_book(std::uint32_t rows) {
  Workbook wb;
  Sheet* data = wb.sheet_mut(0);
  wb.sheets.push_back(Workbook::share(Sheet("Lookup")));
  Sheet* lookup = wb.sheet_mut(1);
  for (std::uint32_t r = 0; r < 1000; ++r) {
    lookup->cells.set(r, 0, Cell(Value::number(r + 1)));
    lookup->cells.set(r, 1, Cell(Value::text("name" + std::to_string(r))));
    lookup->cells.set(r, 2, Cell(Value::number((r % 97) / 100.0)));
    lookup->cells.set(r, 3, Cell(Value::text("cat" + std::to_string(r % 20))));
  }
  const char* shapes[] = {
      "C{r}*D{r}",
      "SUM(A{r}:F{r})",
      "VLOOKUP(B{r},Lookup!$A$1:$D$1000,2,FALSE)",
      "INDEX(Lookup!$C$1:$C$1000,MATCH(B{r},Lookup!$A$1:$A$1000,0))",
      "IF(F{r}>=2500,\"high\",IF(F{r}>=500,\"mid\",\"low\"))",
      "SUMIFS(Lookup!$C$1:$C$1000,Lookup!$D$1:$D$1000,E{r},Lookup!$A$1:$A$1000,\"<=\"&B{r})",
      "E{r}&\"-\"&H{r}&\"-\"&J{r}",
      "M{p}+F{r}",
      "ROUND(M{r}/A{r},4)",
  };
  auto fill = [](std::string text, std::uint32_t r) {
    for (std::size_t at; (at = text.find("{r}")) != std::string::npos;) text.replace(at, 3, std::to_string(r + 1));
    for (std::size_t at; (at = text.find("{p}")) != std::string::npos;) text.replace(at, 3, std::to_string(r));
    return text;
  };
  for (std::uint32_t r = 1; r <= rows; ++r) {
    data->cells.set(r, 0, Cell(Value::number(r)));
    data->cells.set(r, 1, Cell(Value::number(r % 1000 + 1)));
    data->cells.set(r, 2, Cell(Value::number(r % 90 + 10)));
    data->cells.set(r, 3, Cell(Value::number(r % 100 + 0.5)));
    data->cells.set(r, 4, Cell(Value::text("cat" + std::to_string(r % 20))));
    for (std::uint32_t k = 0; k < 9; ++k) {
      Cell cell = Cell::with_formula(Formula(fill(shapes[k], r)));
      cell.value = Value::number(r);
      data->cells.set(r, 5 + k, std::move(cell));
    }
  }
  return wb;
}

void open_formula_columns(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  static const std::string bytes = *write_xlsx(make_book(rows), XlsxKind::Workbook);
  const std::uint64_t cells = bench::open_each_step(state, bytes);
  if (cells != std::uint64_t(rows) * 14) state.SkipWithError("wrong cell count");
  state.counters["formulas"] = static_cast<double>(rows) * 9;
}

BENCHMARK(open_formula_columns)->ArgName("rows")->Arg(100'000)->Unit(benchmark::kMillisecond);

// Formulas that no two cells share in shape (a constant of their own in each), so that every one
// is parsed from its text: what the reader's parse costs a formula.
Workbook make_distinct_book(std::uint32_t rows) {
  Workbook wb;
  Sheet* data = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    data->cells.set(r, 0, Cell(Value::number(r)));
    const std::string texts[] = {
        "IF(A" + n + ">" + n + ",\"high" + n + "\",ROUND(A" + n + "*" + n + "/7,2))",
        "SUM(A1:A" + n + ")+" + n + "*LEN(\"x" + n + "\")",
        "VLOOKUP(" + n + ",$A$1:$A$" + n + ",1,FALSE)&\"-" + n + "\"",
    };
    for (std::uint32_t k = 0; k < 3; ++k) {
      Cell cell = Cell::with_formula(Formula(texts[k]));
      cell.value = Value::number(r);
      data->cells.set(r, 1 + k, std::move(cell));
    }
  }
  return wb;
}

void open_distinct_formulas(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  static const std::string bytes = *write_xlsx(make_distinct_book(rows), XlsxKind::Workbook);
  const std::uint64_t cells = bench::open_each_step(state, bytes);
  if (cells != std::uint64_t(rows) * 4) state.SkipWithError("wrong cell count");
  state.counters["formulas"] = static_cast<double>(rows) * 3;
}

BENCHMARK(open_distinct_formulas)->ArgName("rows")->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
