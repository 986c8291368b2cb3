// Speed of exact and approximate lookups, criteria counting and lifting over large arrays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "functions/fn_caches.h"
#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

Value column_of(std::vector<Value> vs) {
  const std::size_t n = vs.size();
  return Value::array(*Array::create(n, 1, std::move(vs)));
}

// A host keeping indexes, as a recalculation's does: a table searched again is searched through
// its index.
Value call_row(std::string_view name, std::vector<Arg> args) {
  static CachingCtx ctx;
  return call(*registry::lookup(name), args, ctx);
}

// MATCH exact over texts, each probe looking for a key near the end.
void match_exact_text(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> keys;
  for (std::size_t i = 0; i < n; ++i) keys.push_back(Value::text("Key" + std::to_string(i)));
  const Arg table{column_of(keys), true};
  const Arg sought = Arg::val(Value::text("KEY" + std::to_string(n - 2)));
  const Arg exact = Arg::val(Value::number(0));
  const double want = static_cast<double>(n - 1);
  double got = 0;
  for (auto _ : state) {
    Value v = call_row("MATCH", {sought, table, exact});
    got = v.is_number() ? v.as_number() : -1;
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(match_exact_text)->Arg(1'000)->Arg(100'000);

// VLOOKUP approximate over sorted numbers, one lookup per probe value.
void vlookup_sorted(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> cells;
  for (std::size_t i = 0; i < n; ++i) {
    cells.push_back(Value::number(static_cast<double>(2 * i)));
    cells.push_back(Value::number(static_cast<double>(i)));
  }
  const Arg table{Value::array(*Array::create(n, 2, std::move(cells))), true};
  std::mt19937_64 rng(7);
  std::vector<double> probes(1000);
  for (double& p : probes) p = static_cast<double>(rng() % (2 * n)) + 0.5;
  double want = 0;
  for (double p : probes) want += static_cast<double>(static_cast<std::uint64_t>(p) / 2);
  const Arg col = Arg::val(Value::number(2));
  double got = 0;
  for (auto _ : state) {
    got = 0;
    for (double p : probes) got += call_row("VLOOKUP", {Arg::val(Value::number(p)), table, col}).as_number();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(probes.size()));
}
BENCHMARK(vlookup_sorted)->Arg(100'000);

// COUNTIFS with two criteria over a column of numbers and a column of texts.
void countifs_two_columns(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> nums, texts;
  double want = 0;
  for (std::size_t i = 0; i < n; ++i) {
    nums.push_back(Value::number(static_cast<double>(i % 100)));
    texts.push_back(Value::text(i % 3 == 0 ? "apple" : "pear"));
    if (i % 100 > 49 && i % 3 == 0) ++want;
  }
  const std::vector<Arg> args = {Arg{column_of(nums), true}, Arg::val(Value::text(">49")),
                                 Arg{column_of(texts), true}, Arg::val(Value::text("APP*"))};
  double got = 0;
  for (auto _ : state) {
    got = call_row("COUNTIFS", args).as_number();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(countifs_two_columns)->Arg(100'000);

// Exact XMATCH of many number keys in one column, as a column of XLOOKUPs into one table runs.
void xmatch_exact_numbers(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> keys;
  for (std::size_t i = 0; i < n; ++i) keys.push_back(Value::number(static_cast<double>((i * 7919) % n)));
  const Arg table{column_of(keys), true};
  const Arg exact = Arg::val(Value::number(0));
  double got = 0, want = 0;
  for (std::size_t k = 0; k < 1000; ++k) want += static_cast<double>((k * 7919 % n) + 1);
  for (auto _ : state) {
    got = 0;
    for (std::size_t k = 0; k < 1000; ++k) {
      const Arg sought = Arg::val(Value::number(static_cast<double>((k * 7919 * 7919) % n)));
      const Value v = call_row("XMATCH", {sought, table, exact});
      got += v.is_number() ? v.as_number() : -1e9;
    }
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(xmatch_exact_numbers)->Arg(100'000);

// COUNTIF of many number keys over one column, as a column of duplicate counts runs.
void countif_number_keys(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> xs;
  for (std::size_t i = 0; i < n; ++i) xs.push_back(Value::number(static_cast<double>(i % 1000)));
  const Arg column{column_of(xs), true};
  double got = 0;
  for (auto _ : state) {
    got = 0;
    for (std::size_t k = 0; k < 1000; ++k)
      got += call_row("COUNTIF", {column, Arg::val(Value::number(static_cast<double>(k)))}).as_number();
    benchmark::DoNotOptimize(got);
  }
  if (got != static_cast<double>(n)) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(countif_number_keys)->Arg(100'000);

// COUNTIF of ">"&x over one column for many x, as a column of ranks runs.
void countif_rank_comparisons(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> xs;
  for (std::size_t i = 0; i < n; ++i) xs.push_back(Value::number(static_cast<double>((i * 7919) % n)));
  const Arg column{column_of(xs), true};
  double got = 0, want = 0;
  for (std::size_t k = 0; k < 1000; ++k) want += static_cast<double>(n - 1 - k);
  for (auto _ : state) {
    got = 0;
    for (std::size_t k = 0; k < 1000; ++k)
      got += call_row("COUNTIF", {column, Arg::val(Value::text(">" + std::to_string(k)))}).as_number();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(countif_rank_comparisons)->Arg(100'000);

// Texts "Key000000" ... in ascending order, as a sorted key column holds them.
std::vector<Value> sorted_texts(std::size_t n) {
  std::vector<Value> keys;
  keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string digits = std::to_string(i);
    keys.push_back(Value::text("Key" + std::string(6 - digits.size(), '0') + digits));
  }
  return keys;
}

// XMATCH's binary search over sorted texts, many keys in one column.
void xmatch_binary_texts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<Value> texts = sorted_texts(n);
  const Arg table{column_of(texts), true};
  const Arg exact = Arg::val(Value::number(0)), binary = Arg::val(Value::number(2));
  std::vector<Arg> keys;
  double want = 0;
  for (std::size_t k = 0; k < 1000; ++k) {
    const std::size_t at = (k * 7919) % n;
    keys.push_back(Arg::val(texts[at]));
    want += static_cast<double>(at + 1);
  }
  double got = 0;
  for (auto _ : state) {
    got = 0;
    for (const Arg& key : keys) {
      const Value v = call_row("XMATCH", {key, table, exact, binary});
      got += v.is_number() ? v.as_number() : -1e9;
    }
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(xmatch_binary_texts)->Arg(100'000);

// XMATCH's linear next-larger search over texts: every item is compared with the key.
void xmatch_next_larger_texts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Arg table{column_of(sorted_texts(n)), true};
  const Arg sought = Arg::val(Value::text("Key000100x"));
  const Arg larger = Arg::val(Value::number(1));
  double got = 0;
  for (auto _ : state) {
    const Value v = call_row("XMATCH", {sought, table, larger});
    got = v.is_number() ? v.as_number() : -1;
    benchmark::DoNotOptimize(got);
  }
  if (got != 102) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(xmatch_next_larger_texts)->Arg(100'000);

// MATCH exact over texts without a host index: the linear scan tests every item.
void match_exact_text_unindexed(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<Value> texts = sorted_texts(n);
  const Value table = column_of(texts);
  const Arg sought = Arg::val(Value::text("KEY" + std::string(texts[n - 2].as_text()).substr(3)));
  const Arg exact = Arg::val(Value::number(0));
  FixedCtx ctx;
  double got = 0;
  for (auto _ : state) {
    const Value v = call(*registry::lookup("MATCH"), std::vector<Arg>{sought, Arg{table, true}, exact}, ctx);
    got = v.is_number() ? v.as_number() : -1;
    benchmark::DoNotOptimize(got);
  }
  if (got != static_cast<double>(n - 1)) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(match_exact_text_unindexed)->Arg(100'000);

// ISODD lifted over a large column: the cost of the per-element calling.
void lifted_isodd(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> xs;
  for (std::size_t i = 0; i < n; ++i) xs.push_back(Value::number(static_cast<double>(i)));
  const Arg column{column_of(xs), true};
  std::size_t odd = 0;
  for (auto _ : state) {
    Value v = call_row("ISODD", {column});
    odd = 0;
    for (const Value& e : v.as_array().data()) odd += e.as_bool() ? 1 : 0;
    benchmark::DoNotOptimize(odd);
  }
  if (odd != n / 2) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(lifted_isodd)->Arg(100'000);

}  // namespace
