// Throughput of typed input and of the General text of numbers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/typed_input.h"
#include "core/value.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Measures how fast typed strings are parsed and how fast doubles become text. Each benchmark
// draws its inputs from a generator with a fixed seed, makes one untimed pass to learn the
// expected total, then repeats that pass in the timed loop. The final total must equal the
// expected one times the number of iterations, so results that drift between passes are reported
// as an error.
std::vector<std::string> sample_inputs(std::int64_t n, unsigned seed) {
  static const char* const shapes[] = {"42", "1,234.50", "-$1,234.5", "15%", "1.5E-2", "(42)", "1 1/2",
                                       "9:30 pm", "25:00", "2024-03-15", "3/15/2024", "15-Mar-2024",
                                       "March 15, 2024", "3/15/2024 14:30", "hello world", "TRUE", "#N/A",
                                       "'quoted"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(shapes) - 1);
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.emplace_back(shapes[pick(rng)]);
  return out;
}

// A fixed summary of a result, so a fast wrong answer shows up.
std::uint64_t digest(const Parsed& p) {
  // The large factor keeps different kinds far apart in the sum. On top of it, an 11-character
  // text adds 11 and a 4-character format adds 28.
  std::uint64_t h = static_cast<std::uint64_t>(p.value.kind()) * 1'000'003u;
  if (p.value.is_number()) h += static_cast<std::uint64_t>(p.value.as_number() * 1000.0);
  if (p.value.is_text()) h += p.value.as_text().size();
  if (p.format) h += p.format->size() * 7;
  return h;
}

void typed_input(benchmark::State& state) {
  ScopedClock clock(1.7e12);  // dates without a year must not depend on the day the benchmark runs
  const auto inputs = sample_inputs(state.range(0), 7);
  std::uint64_t want = 0;
  for (const auto& s : inputs) want += digest(parse_input(s, DateSystem::D1900));
  std::uint64_t got = 0;
  for (auto _ : state)
    for (const auto& s : inputs) got += digest(parse_input(s, DateSystem::D1900));
  benchmark::DoNotOptimize(got);
  // Both sides are unsigned and wrap modulo 2^64, so the comparison still holds when the sum
  // overflows.
  if (got != want * state.iterations()) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(typed_input)->Arg(1'000)->Arg(100'000);

std::vector<double> sample_numbers(std::int64_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> mant(-10, 10);
  // Both ends are included: a mantissa of 2.5 with exponent 3 gives 2500, and magnitudes reach up
  // to about 1e18.
  std::uniform_int_distribution<int> exp(-12, 17);
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.push_back(mant(rng) * std::pow(10.0, exp(rng)));
  return out;
}

void general_number_text(benchmark::State& state) {
  const auto xs = sample_numbers(state.range(0), 11);
  std::uint64_t want = 0;
  // The check rests on total length, not on characters: texts of 3 and 5 characters add 8 per
  // pass.
  for (double x : xs) want += number_to_text(x).size();
  std::uint64_t got = 0;
  for (auto _ : state)
    for (double x : xs) got += number_to_text(x).size();
  benchmark::DoNotOptimize(got);
  if (got != want * state.iterations()) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}
BENCHMARK(general_number_text)->Arg(1'000)->Arg(100'000);

}  // namespace
