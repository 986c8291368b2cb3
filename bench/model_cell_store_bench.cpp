// Cell store throughput: filling, reading, copy-then-write and snapshot diffs on 1,000,000 cells.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "model/cell_store.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

constexpr std::uint32_t rows = 100'000;
constexpr std::uint32_t cols = 10;

double cell_number(std::uint32_t r, std::uint32_t c) { return r * 16.0 + c; }

CellStore filled() {
  CellStore s;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) s.set(r, c, Cell(Value::number(cell_number(r, c))));
  return s;
}

void fill(benchmark::State& state) {
  std::uint64_t len = 0;
  for (auto _ : state) {
    CellStore s = filled();
    len = s.len();
    benchmark::DoNotOptimize(s);
  }
  if (len != std::uint64_t{rows} * cols) state.SkipWithError("wrong cell count");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows} * cols);
}
BENCHMARK(fill)->Unit(benchmark::kMillisecond);

void read_every_cell(benchmark::State& state) {
  const CellStore s = filled();
  double want = 0;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) want += cell_number(r, c);
  double got = 0;
  for (auto _ : state) {
    got = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) got += s.get(r, c)->value.as_number();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong sum");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows} * cols);
}
BENCHMARK(read_every_cell)->Unit(benchmark::kMillisecond);

void walk_every_cell(benchmark::State& state) {
  const CellStore s = filled();
  std::uint64_t seen = 0;
  for (auto _ : state) {
    seen = 0;
    s.for_each([&](CellRef, const Cell&) { ++seen; });
    benchmark::DoNotOptimize(seen);
  }
  if (seen != s.len()) state.SkipWithError("wrong walk");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows} * cols);
}
BENCHMARK(walk_every_cell)->Unit(benchmark::kMillisecond);

// Costs a pass over the band index and one band copy, never the million cells.
void copy_and_write_one_cell(benchmark::State& state) {
  const CellStore base = filled();
  bool ok = true;
  for (auto _ : state) {
    CellStore copy = base;
    copy.set(rows / 2, 3, Cell(Value::number(-1)));
    ok = ok && copy.get(rows / 2, 3)->value.as_number() == -1;
    benchmark::DoNotOptimize(copy);
  }
  if (!ok || base.get(rows / 2, 3)->value.as_number() != cell_number(rows / 2, 3))
    state.SkipWithError("copy wrote through");
  state.counters["bands"] = static_cast<double>(base.bands().size());
}
BENCHMARK(copy_and_write_one_cell)->Unit(benchmark::kMicrosecond);

void diff_snapshots(benchmark::State& state) {
  const CellStore before = filled();
  CellStore after = before;
  after.set(777, 7, Cell(Value::text("changed")));
  std::vector<CellRef> d;
  for (auto _ : state) {
    d = before.diff(after);
    benchmark::DoNotOptimize(d);
  }
  if (d.size() != 1 || !(d[0] == CellRef{777, 7})) state.SkipWithError("wrong diff");
}
BENCHMARK(diff_snapshots)->Unit(benchmark::kMicrosecond);

// Two stores built apart share no band, so every cell is compared.
void diff_unshared_stores(benchmark::State& state) {
  const CellStore a = filled();
  const CellStore b = filled();
  std::vector<CellRef> d;
  for (auto _ : state) {
    d = a.diff(b);
    benchmark::DoNotOptimize(d);
  }
  if (!d.empty()) state.SkipWithError("equal stores differ");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows} * cols);
}
BENCHMARK(diff_unshared_stores)->Unit(benchmark::kMillisecond);

}  // namespace

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// A formula result changed in every row of a copied store, as a recalculation after an edit
// does when the workbook from before the edit is kept for undo.
void copy_and_update_every_row(benchmark::State& state) {
  CellStore base;
  auto formula = FormulaHandle::make(Formula::unparsed("A1+1"));
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 14; ++c) {
      Cell cell(Value::number(cell_number(r, c)));
      if (c >= 5) cell.formula = formula;
      base.set(r, c, std::move(cell));
    }
  std::uint64_t changed = 0;
  for (auto _ : state) {
    CellStore copy = base;
    changed = 0;
    for (std::uint32_t r = 0; r < rows; ++r) changed += copy.update_value(r, 12, Value::number(-1.0 * r - 1));
    benchmark::DoNotOptimize(copy);
  }
  if (changed != rows || base.get(7, 12)->value.as_number() != cell_number(7, 12))
    state.SkipWithError("the update missed rows or wrote through");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows});
}
BENCHMARK(copy_and_update_every_row)->Unit(benchmark::kMillisecond);

}  // namespace

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// As above, with a formula of its own in each formula cell, as a workbook read from a file has
// them, and the copies kept as an undo history of four steps keeps them: copying a row then
// touches every formula's count, scattered over the heap.
void copy_and_update_every_row_keeping_four(benchmark::State& state) {
  CellStore base;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 14; ++c) {
      Cell cell(Value::number(cell_number(r, c)));
      if (c >= 5) cell.formula = FormulaHandle::make(Formula::unparsed("A1+1"));
      base.set(r, c, std::move(cell));
    }
  std::vector<CellStore> history;
  CellStore live = base;
  std::uint64_t changed = 0;
  double x = 0;
  for (auto _ : state) {
    history.push_back(live);
    x += 1;
    changed = 0;
    for (std::uint32_t r = 0; r < rows; ++r) changed += live.update_value(r, 12, Value::number(x * 1e6 + r));
    state.PauseTiming();
    if (history.size() > 4) history.erase(history.begin());
    state.ResumeTiming();
  }
  if (changed != rows || base.get(7, 12)->value.as_number() != cell_number(7, 12) ||
      history.back().get(7, 12)->value.as_number() != (x == 1 ? cell_number(7, 12) : (x - 1) * 1e6 + 7))
    state.SkipWithError("the update missed rows or wrote through");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows});
}
BENCHMARK(copy_and_update_every_row_keeping_four)->Unit(benchmark::kMillisecond);

}  // namespace

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The store's share of a full recalculation that keeps the workbook from before it: a million
// rows of a number and a formula of its own, every formula cell given a new value in a copy,
// as the write-back hands them over a band at a time, and the copy dropped.
void copy_write_back_and_drop_million(benchmark::State& state) {
  constexpr std::uint32_t million = 1'000'000;
  CellStore base;
  for (std::uint32_t r = 0; r < million; ++r) {
    base.set(r, 0, Cell(Value::number(r)));
    base.set(r, 1, Cell::with_formula(FormulaHandle::make(Formula::unparsed("A1*2+1"))));
  }
  std::vector<CellStore::ValueUpdate> updates;
  updates.reserve(million);
  std::size_t changed = 0;
  double shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shift += 1;
    updates.clear();
    for (std::uint32_t r = 0; r < million; ++r) updates.push_back({r, 1, Value::number(r + shift)});
    state.ResumeTiming();
    CellStore copy = base;
    changed = copy.update_values(updates);
    benchmark::DoNotOptimize(copy);
  }
  if (changed != million || !base.get(9, 1)->value.is_empty() || !base.get(9, 1)->formula)
    state.SkipWithError("the write-back missed cells or wrote through");
  state.SetItemsProcessed(state.iterations() * std::int64_t{million});
}
BENCHMARK(copy_write_back_and_drop_million)->Unit(benchmark::kMillisecond);

}  // namespace
