// Throughput of rendering values through a parsed number code and a date code.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "numfmt/format.h"
#include "numfmt/number_format.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times turning doubles into text through a number code and a date code. Each input builder makes
// random values from a fixed seed and, along the way, spells the expected text by integer
// arithmetic and folds it into a running hash. The timed loop folds the rendered texts the same
// way, so one comparison at the end covers all values without storing a million strings. Both
// sides must start from the same hash value and visit the values in the same order.
constexpr std::size_t value_count = 1'000'000;

std::uint64_t digest(std::uint64_t h, const std::string& s) {
  // An FNV-1a step for each byte. The length is folded in last so that text boundaries count:
  // "ab", "c" and "a", "bc" give different hashes.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return (h ^ s.size()) * 1099511628211ull;
}

// Meant for n from 0 up: 7 becomes "07", and numbers of two or more digits pass unchanged.
std::string pad2(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Whole cents, so the expected "#,##0.00" text follows from integer arithmetic.
struct CentCase {
  std::vector<double> values;
  std::uint64_t want = 14695981039346656037ull;
};

CentCase cents_input() {
  CentCase c;
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> dist(-999'999'999'999, 999'999'999'999);
  c.values.reserve(value_count);
  for (std::size_t i = 0; i < value_count; ++i) {
    const std::int64_t k = dist(rng);
    // With at most 12 digits in k, a double holds the quotient closely enough for two decimals to
    // give k back.
    c.values.push_back(static_cast<double>(k) / 100.0);
    const std::int64_t m = k < 0 ? -k : k;
    std::string whole = std::to_string(m / 100), grouped;
    for (std::size_t j = 0; j < whole.size(); ++j) {
      // A comma goes in wherever the digits left are a multiple of three: "1234567" gets one
      // before j = 1 and j = 4, giving "1,234,567".
      if (j > 0 && (whole.size() - j) % 3 == 0) grouped += ',';
      grouped += whole[j];
    }
    // The sign comes from k, because the whole part can be zero: k = -5 must read "-0.05".
    c.want = digest(c.want, (k < 0 ? "-" : "") + grouped + "." + pad2(m % 100));
  }
  return c;
}

// Whole seconds within the supported years, so the expected text follows from the calendar.
CentCase dates_input() {
  CentCase c;
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::int64_t> days(1, 2'958'465);
  std::uniform_int_distribution<std::int64_t> secs(0, 86'399);
  c.values.reserve(value_count);
  for (std::size_t i = 0; i < value_count; ++i) {
    const std::int64_t d = days(rng), s = secs(rng);
    c.values.push_back(static_cast<double>(d) + static_cast<double>(s) / 86400.0);
    // The date comes from the whole day alone, so the fraction cannot disturb it. The result is
    // dereferenced unchecked, which relies on the range of days above.
    const DateParts p = *datetime_from_serial(DateSystem::D1900, static_cast<double>(d));
    std::string year = std::to_string(p.year);
    year.insert(0, 4 - year.size(), '0');
    // The time is split in integers: s = 3725 gives 01:02:05.
    c.want = digest(c.want, year + "-" + pad2(p.month) + "-" + pad2(p.day) + " " + pad2(s / 3600) + ":" +
                                pad2(s / 60 % 60) + ":" + pad2(s % 60));
  }
  return c;
}

void run(benchmark::State& state, const CentCase& input, const char* code) {
  const NumberFormat format = NumberFormat::parse(code);
  std::uint64_t got = 0;
  for (auto _ : state) {
    // The hash restarts in each iteration, so got always stands for one full pass and can be
    // compared with want.
    std::uint64_t h = 14695981039346656037ull;
    for (double x : input.values) h = digest(h, format.format_number(x, DateSystem::D1900).formatted.text);
    got = h;
    benchmark::DoNotOptimize(got);
  }
  if (got != input.want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.values.size()));
}

void number_code(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the million cases are built once.
  static const CentCase input = cents_input();
  run(state, input, "#,##0.00");
}

void date_code(benchmark::State& state) {
  static const CentCase input = dates_input();
  run(state, input, "yyyy-mm-dd hh:mm:ss");
}

BENCHMARK(number_code)->Unit(benchmark::kMillisecond);
BENCHMARK(date_code)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
