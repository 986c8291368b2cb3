// Benchmarks: full recalculation of a million formulas, long dependency chains, and one
// edit in a large workbook that only a few formulas read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t million = 1'000'000;

// Column A numbers, column B "=A{n}*2+1".
Workbook simple_formulas(std::uint32_t rows) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 0, Value::number(r));
    s->set_cell(r, 1, Cell::with_formula(Formula("=A" + std::to_string(r + 1) + "*2+1")));
  }
  return wb;
}

void BM_FullRecalcMillionFormulas(benchmark::State& state) {
  const Workbook base = simple_formulas(million);
  Calc calc;
  std::uint64_t computed = 0;
  for (auto _ : state) {
    Workbook wb = base;  // sheets shared; the write-back copies bands as it writes
    calc.recalc_all(wb);
    computed = calc.last_computed;
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  if (computed != million) state.SkipWithError("not every formula was computed");
  state.counters["formulas"] = static_cast<double>(computed);
}
BENCHMARK(BM_FullRecalcMillionFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same recalculation of a workbook that owns its bands, as one just opened does: the
// write-back changes values in place instead of copying the bands shared with the original,
// and the copy is dropped outside the timing. Against the case above, this tells the
// calculation's own time from the store's copying and freeing.
void BM_FullRecalcMillionFormulasOwnBands(benchmark::State& state) {
  const Workbook base = simple_formulas(million);
  Calc calc;
  std::uint64_t computed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = std::make_unique<Workbook>(base);
    Sheet* s = wb->sheet_mut(0);
    for (std::uint32_t r = 0; r < million; r += CellStore::band_height) s->cells.get_mut(r, 0);
    state.ResumeTiming();
    calc.recalc_all(*wb);
    state.PauseTiming();
    computed = calc.last_computed;
    wb.reset();
    state.ResumeTiming();
  }
  if (computed != million) state.SkipWithError("not every formula was computed");
  state.counters["formulas"] = static_cast<double>(computed);
}
BENCHMARK(BM_FullRecalcMillionFormulasOwnBands)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store's share of the case above alone: a copy of the computed workbook takes a new
// value in every formula cell, as the write-back gives it, and is dropped. Every band is
// shared with the original, so each is copied once and freed once.
void BM_WriteBackMillionIntoSharedBands(benchmark::State& state) {
  Workbook base = simple_formulas(million);
  Calc calc;
  calc.recalc_all(base);
  std::vector<CellStore::ValueUpdate> updates;
  double shift = 0;
  std::size_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shift += 1;
    updates.clear();
    for (std::uint32_t r = 0; r < million; ++r) updates.push_back({r, 1, Value::number(-(r + shift))});
    state.ResumeTiming();
    Workbook wb = base;
    changed = wb.sheet_mut(0)->cells.update_values(updates);
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  if (changed != million || !(base.sheet(0).value(9, 1) == Value::number(9 * 2 + 1)))
    state.SkipWithError("the write-back missed cells or wrote through");
}
BENCHMARK(BM_WriteBackMillionIntoSharedBands)->Unit(benchmark::kMillisecond)->Iterations(5);

// The pass alone over a built graph: computing a million formulas and writing their values
// into a workbook that shares no band, where each value is written anew (the column A
// numbers change between runs).
void BM_PassMillionFormulas(benchmark::State& state) {
  Workbook wb = simple_formulas(million);
  Calc calc;
  calc.rebuild(wb);
  std::vector<CellKey> seeds;
  seeds.reserve(calc.graph.nodes.size());
  calc.graph.nodes.for_each_key([&](const CellKey& key) { seeds.push_back(key); });
  double shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shift += 1;
    Sheet* s = wb.sheet_mut(0);
    for (std::uint32_t r = 0; r < million; ++r) s->set_value(r, 0, Value::number(r + shift));
    state.ResumeTiming();
    calc.run(wb, seeds);
  }
  if (calc.last_computed != million || !(wb.sheet(0).value(9, 1) == Value::number((9 + shift) * 2 + 1)))
    state.SkipWithError("not every formula was computed");
}
BENCHMARK(BM_PassMillionFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The graph alone, without computing: the share of a full recalculation spent on building it.
void BM_RebuildMillionFormulas(benchmark::State& state) {
  const Workbook wb = simple_formulas(million);
  Calc calc;
  for (auto _ : state) calc.rebuild(wb);
  if (calc.graph.nodes.size() != million) state.SkipWithError("not every formula got a node");
}
BENCHMARK(BM_RebuildMillionFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same into a fresh state each time, as a one-shot run builds it: the tables' memory is
// touched for the first time.
void rebuild_fresh(benchmark::State& state, const Workbook& wb, std::size_t formulas) {
  std::size_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto calc = std::make_unique<Calc>();
    state.ResumeTiming();
    calc->rebuild(wb);
    state.PauseTiming();
    nodes = calc->graph.nodes.size();
    calc.reset();
    state.ResumeTiming();
  }
  if (nodes != formulas) state.SkipWithError("not every formula got a node");
}

void BM_RebuildMillionFormulasFresh(benchmark::State& state) {
  rebuild_fresh(state, simple_formulas(million), million);
}
BENCHMARK(BM_RebuildMillionFormulasFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same formulas copied down as a saved file holds them: four shapes, each tree shared by its
// column with the cell's offset from the first row.
void BM_RebuildMillionSharedShapes(benchmark::State& state) {
  const std::vector<std::string> shapes = {"A1*2+1", "SUM($A$1:A1)", "A1+B1*$A$2", "IF(A1>B1,C1,D1)"};
  constexpr std::uint32_t rows = million / 4;
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) s->set_value(r, 0, Value::number(r));
  for (std::uint32_t k = 0; k < shapes.size(); ++k) {
    const Formula first(shapes[k]);
    for (std::uint32_t r = 0; r < rows; ++r) {
      auto f = std::make_unique<Formula>(first);
      f->row_offset = static_cast<std::int32_t>(r);
      s->set_cell(r, 1 + k, Cell::with_formula(std::move(*f)));
    }
  }
  Calc calc;
  for (auto _ : state) calc.rebuild(wb);
  if (calc.graph.nodes.size() != million) state.SkipWithError("not every formula got a node");
}
BENCHMARK(BM_RebuildMillionSharedShapes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChainOf100000(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  Workbook base;
  Sheet* s = base.sheet_mut(0);
  s->set_cell(0, 0, Cell::with_formula(Formula("=1")));
  for (std::uint32_t r = 1; r < rows; ++r)
    s->set_cell(r, 0, Cell::with_formula(Formula("=A" + std::to_string(r) + "+1")));
  Calc calc;
  Workbook wb = base;
  for (auto _ : state) {
    wb = base;
    calc.recalc_all(wb);
  }
  const Value last = wb.sheet(0).value(rows - 1, 0);
  if (!(last == Value::number(rows))) state.SkipWithError("the chain's end is wrong");
}
BENCHMARK(BM_ChainOf100000)->Unit(benchmark::kMillisecond);

// A1 = A2+1, ..., A1000000 = 1: computed from its far end, A1 ends at a million.
void BM_DownwardChainOfMillion(benchmark::State& state) {
  Workbook base;
  Sheet* s = base.sheet_mut(0);
  for (std::uint32_t r = 0; r + 1 < million; ++r)
    s->set_cell(r, 0, Cell::with_formula(Formula("=A" + std::to_string(r + 2) + "+1")));
  s->set_cell(million - 1, 0, Cell::with_formula(Formula("=1")));
  Calc calc;
  Workbook wb = base;
  for (auto _ : state) {
    wb = base;
    calc.recalc_all(wb);
  }
  if (!(wb.sheet(0).value(0, 0) == Value::number(million))) state.SkipWithError("A1 is not a million");
}
BENCHMARK(BM_DownwardChainOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneEditTenDependents(benchmark::State& state) {
  Workbook wb = simple_formulas(million);
  Sheet* s = wb.sheet_mut(0);
  s->set_value(0, 2, Value::number(1));  // C1
  for (std::uint32_t r = 0; r < 10; ++r)
    s->set_cell(r, 3, Cell::with_formula(Formula("=C1+" + std::to_string(r))));  // D1:D10
  Calc calc;
  calc.recalc_all(wb);
  const std::vector<CellKey> edited{CellKey{0, CellRef{0, 2}}};
  double x = 1;
  for (auto _ : state) {
    x += 1;
    wb.sheet_mut(0)->set_value(0, 2, Value::number(x));
    calc.cells_changed(wb, edited);
  }
  if (calc.last_computed != 10 || !(wb.sheet(0).value(9, 3) == Value::number(x + 9)))
    state.SkipWithError("the edit did not reach exactly its dependents");
}
BENCHMARK(BM_OneEditTenDependents)->Unit(benchmark::kMicrosecond);

// The shape of the generated 100,000-row formula workbook: a Data sheet of arithmetic, row
// sums, exact lookups, nested IFs, two-criteria SUMIFS, concatenation and a running total;
// a 1,000-row Lookup sheet; a Summary of conditional aggregates over every Data row.
Workbook formula_workbook(std::uint32_t rows) {
  constexpr std::uint32_t lookup_rows = 1'000, cats = 20;
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  auto next = [&](std::uint32_t n) {
    seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
    return static_cast<std::uint32_t>((seed * 0x2545F4914F6CDD1Dull) >> 33) % n;
  };
  auto cat = [](std::uint32_t c) { return std::string(c < 10 ? "cat0" : "cat") + std::to_string(c); };
  auto f = [](std::string text) { return Cell::with_formula(Formula(text)); };
  const std::string lk = "Lookup!$", lk_end = "$" + std::to_string(lookup_rows + 1);
  auto lk_col = [&](char c) { return lk + c + "$2:$" + c + lk_end; };
  Workbook wb;
  wb.sheet_mut(0)->name = "Data";
  wb.sheets.push_back(Workbook::share(Sheet("Lookup")));
  wb.sheets.push_back(Workbook::share(Sheet("Summary")));
  Sheet* d = wb.sheet_mut(0);
  for (std::uint32_t i = 1; i <= rows; ++i) {
    const std::uint32_t r = i;  // zero-based sheet row; the text row is r + 1
    const std::string n = std::to_string(r + 1), p = std::to_string(r);
    d->set_value(r, 0, Value::number(i));
    d->set_value(r, 1, Value::number(1 + next(lookup_rows)));
    d->set_value(r, 2, Value::number(1 + next(100)));
    d->set_value(r, 3, Value::number(0.5 + next(9949) / 100.0));
    d->set_value(r, 4, Value::text(cat(next(cats))));
    d->set_cell(r, 5, f("=C" + n + "*D" + n));
    d->set_cell(r, 6, f("=SUM(A" + n + ":F" + n + ")"));
    d->set_cell(r, 7, f("=VLOOKUP(B" + n + "," + lk + "A$2:$D" + lk_end + ",2,FALSE)"));
    d->set_cell(r, 8, f("=INDEX(" + lk_col('C') + ",MATCH(B" + n + "," + lk_col('A') + ",0))"));
    d->set_cell(r, 9, f("=IF(F" + n + ">=2500,\"high\",IF(F" + n + ">=500,\"mid\",\"low\"))"));
    d->set_cell(r, 10, f("=SUMIFS(" + lk_col('C') + "," + lk_col('D') + ",E" + n + "," + lk_col('A') + ",\"<=\"&B" + n + ")"));
    d->set_cell(r, 11, f("=E" + n + "&\"-\"&H" + n + "&\"-\"&J" + n));
    d->set_cell(r, 12, f(i == 1 ? "=F" + n : "=M" + p + "+F" + n));
    d->set_cell(r, 13, f("=ROUND(M" + n + "/A" + n + ",4)"));
  }
  Sheet* l = wb.sheet_mut(1);
  for (std::uint32_t r = 1; r <= lookup_rows; ++r) {
    l->set_value(r, 0, Value::number(1 + (r * 7919) % lookup_rows));
    l->set_value(r, 1, Value::text("name" + std::to_string(r)));
    l->set_value(r, 2, Value::number(next(5000) / 10000.0));
    l->set_value(r, 3, Value::text(cat(next(cats))));
  }
  Sheet* s = wb.sheet_mut(2);
  const std::string last = std::to_string(rows + 1);
  const std::string rf = "Data!$F$2:$F$" + last, re = "Data!$E$2:$E$" + last, rk = "Data!$K$2:$K$" + last;
  for (std::uint32_t c = 0; c < cats; ++c) {
    const std::uint32_t r = c + 1;
    const std::string a = "A" + std::to_string(r + 1);
    s->set_value(r, 0, Value::text(cat(c)));
    s->set_cell(r, 1, f("=SUMIFS(" + rf + "," + re + "," + a + ")"));
    s->set_cell(r, 2, f("=COUNTIFS(" + re + "," + a + ")"));
    s->set_cell(r, 3, f("=IFERROR(AVERAGEIFS(" + rf + "," + re + "," + a + "),0)"));
    s->set_cell(r, 4, f("=MAXIFS(" + rk + "," + re + "," + a + ")"));
  }
  s->set_cell(cats + 1, 1, f("=Data!M" + last));
  return wb;
}

// One edit at the head of the running total: about 200,000 formulas depend on it.
void BM_EditRunningTotalHead(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  Workbook wb = formula_workbook(rows);
  Calc calc;
  calc.recalc_all(wb);
  const std::vector<CellKey> edited{CellKey{0, CellRef{1, 2}}};  // Data!C2
  double x = 1;
  for (auto _ : state) {
    x = x == 1 ? 2 : 1;
    wb.sheet_mut(0)->set_value(1, 2, Value::number(x));
    calc.cells_changed(wb, edited);
  }
  if (calc.last_computed < 2 * rows) state.SkipWithError("the edit did not reach the running total");
  state.counters["formulas"] = static_cast<double>(calc.last_computed);
}
BENCHMARK(BM_EditRunningTotalHead)->Unit(benchmark::kMillisecond);

// The formula workbook computed once, for every run of the benchmarks that edit it: the setup
// costs far more than an edit.
std::pair<Workbook, Calc>& computed_formula_workbook() {
  static std::pair<Workbook, Calc> made = [] {
    std::pair<Workbook, Calc> m{formula_workbook(100'000), Calc{}};
    m.second.recalc_all(m.first);
    return m;
  }();
  return made;
}

// Working out what an edit of the running total's head recomputes, alone.
void BM_DirtyClosureRunningTotalHead(benchmark::State& state) {
  auto& [wb, calc] = computed_formula_workbook();
  const std::vector<CellKey> edited{CellKey{0, CellRef{1, 2}}};  // Data!C2
  std::size_t size = 0;
  for (auto _ : state) size = calc.dirty_closure(edited).size();
  if (size < 200'000) state.SkipWithError("the closure missed the running total");
  state.counters["cells"] = static_cast<double>(size);
}
BENCHMARK(BM_DirtyClosureRunningTotalHead)->Unit(benchmark::kMillisecond);

// The same edit as a session makes it: the workbook from before the edit is kept for undo, so
// every band the edit writes into is shared with that snapshot.
void BM_EditRunningTotalHeadKeepingUndo(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  auto& [wb, calc] = computed_formula_workbook();
  const std::vector<CellKey> edited{CellKey{0, CellRef{1, 2}}};  // Data!C2
  double x = wb.sheet(0).value(1, 2).as_number();
  std::vector<Workbook> undo;
  Value before;
  for (auto _ : state) {
    x = x == 1 ? 2 : 1;
    before = wb.sheet(0).value(1, 2);
    undo.push_back(wb);
    wb.sheet_mut(0)->set_value(1, 2, Value::number(x));
    calc.cells_changed(wb, edited);
    state.PauseTiming();
    if (undo.size() > 4) undo.erase(undo.begin());
    state.ResumeTiming();
  }
  if (calc.last_computed < 2 * rows) state.SkipWithError("the edit did not reach the running total");
  if (!(undo.back().sheet(0).value(1, 2) == before))
    state.SkipWithError("the snapshot saw the edit");
  state.counters["formulas"] = static_cast<double>(calc.last_computed);
}
BENCHMARK(BM_EditRunningTotalHeadKeepingUndo)->Unit(benchmark::kMillisecond);

// The same workbook recalculated in full.
void BM_FullRecalcFormulaWorkbook(benchmark::State& state) {
  const Workbook base = formula_workbook(100'000);
  Calc calc;
  for (auto _ : state) {
    Workbook wb = base;
    calc.recalc_all(wb);
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  state.counters["formulas"] = static_cast<double>(calc.last_computed);
}
BENCHMARK(BM_FullRecalcFormulaWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);

// The graph of the same workbook alone: many formulas read the same columns of another sheet.
void BM_RebuildFormulaWorkbook(benchmark::State& state) {
  const Workbook& wb = computed_formula_workbook().first;
  Calc calc;
  for (auto _ : state) calc.rebuild(wb);
  if (calc.graph.nodes.size() != 900'081) state.SkipWithError("not every formula got a node");
}
BENCHMARK(BM_RebuildFormulaWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same into a fresh state each time, as opening the workbook builds it.
void BM_RebuildFormulaWorkbookFresh(benchmark::State& state) {
  rebuild_fresh(state, computed_formula_workbook().first, 900'081);
}
BENCHMARK(BM_RebuildFormulaWorkbookFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane::calc
