// Speed of the dynamic-array functions over large arrays: FILTER, SORT and UNIQUE of 100,000
// rows called through the registry, as the evaluator calls them before a spill.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Builds seeded tables, times registry calls on them and checks the outcome against an answer
// worked out separately. make_table supplies the data before the timed loop starts, and call_row
// then looks the function up by name and runs it on every round. The result is declared outside
// the loop, so the value of the last round is still there to be checked, and the checking costs no
// measured time. A mismatch marks the run as an error instead of reporting a speed.
constexpr std::size_t cols = 3;

// The name must be one the registry holds, because the pointer from lookup is dereferenced at
// once. A new FixedCtx per call means nothing kept in the context carries over to the next round.
Value call_row(std::string_view name, std::vector<Arg> args) {
  FixedCtx ctx;
  return call(*registry::lookup(name), args, ctx);
}

// Rows of (number, text, number) and a column of include flags, from a fixed seed.
struct Table {
  Arg data;
  Arg include;
  std::vector<double> kept_firsts;  // first column of the kept rows, computed the slow way
};

// Cells are pushed row by row, three to a row, so their order must match the rows by cols shape
// given to Array::create. The random draws are separate statements, which fixes their order:
// number, text, flag. Moving one changes the whole table for a given seed.
Table make_table(std::size_t rows, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Value> cells, flags;
  cells.reserve(rows * cols);
  Table t;
  for (std::size_t i = 0; i < rows; ++i) {
    const auto x = static_cast<double>(rng() % 1'000'000);
    cells.push_back(Value::number(x));
    cells.push_back(Value::text("item " + std::to_string(rng() % 5'000)));
    cells.push_back(Value::number(static_cast<double>(i)));
    // About two rows in three are kept, as only a remainder of 0 drops one.
    const bool keep = rng() % 3 != 0;
    flags.push_back(Value::boolean(keep));
    if (keep) t.kept_firsts.push_back(x);
  }
  t.data = Arg{Value::array(*Array::create(rows, cols, std::move(cells))), true};
  t.include = Arg{Value::array(*Array::create(rows, 1, std::move(flags))), true};
  return t;
}

void filter_rows(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Table t = make_table(rows, 7);
  Value got;
  for (auto _ : state) {
    got = call_row("FILTER", {t.data, t.include});
    benchmark::DoNotOptimize(got);
  }
  // The shape is tested first, and the loop below stops as soon as ok is false, so at() is not
  // reached on a non-array or past the last row. Comparing by position also requires FILTER to
  // keep the source order.
  bool ok = got.is_array() && got.as_array().rows() == t.kept_firsts.size() && got.as_array().cols() == cols;
  for (std::size_t i = 0; ok && i < t.kept_firsts.size(); ++i)
    ok = got.as_array().at(i, 0) == Value::number(t.kept_firsts[i]);
  if (!ok) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(filter_rows)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void sort_rows(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Table t = make_table(rows, 11);
  const Arg by_first = Arg::val(Value::number(1));
  Value got;
  for (auto _ : state) {
    got = call_row("SORT", {t.data, by_first});
    benchmark::DoNotOptimize(got);
  }
  bool ok = got.is_array() && got.as_array().rows() == rows;
  // Starts at 1 because each row is compared with the one before it. Equal neighbours pass, which
  // matters since the random numbers can repeat.
  for (std::size_t i = 1; ok && i < rows; ++i)
    ok = got.as_array().at(i - 1, 0).as_number() <= got.as_array().at(i, 0).as_number();
  if (!ok) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(sort_rows)->Arg(100'000)->Unit(benchmark::kMillisecond);

void unique_texts(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Table t = make_table(rows, 13);
  const Arg second_column = Arg::val(Value::number(2));
  const Value texts = call_row("CHOOSECOLS", {t.data, second_column});
  const Arg column{texts, true};
  // One slot for each possible text number, since make_table draws them below 5,000. Raising that
  // bound there means raising this size too.
  std::vector<bool> seen(5'000);
  std::size_t want = 0;
  for (const Value& v : texts.as_array().data()) {
    // Skips the five characters of "item ", so "item 42" gives 42.
    const auto k = static_cast<std::size_t>(std::stoul(v.as_text().substr(5)));
    if (!seen[k]) ++want, seen[k] = true;
  }
  Value got;
  for (auto _ : state) {
    got = call_row("UNIQUE", {column});
    benchmark::DoNotOptimize(got);
  }
  if (!got.is_array() || got.as_array().rows() != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(unique_texts)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
