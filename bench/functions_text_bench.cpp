// Speed of the text functions on long cell texts: substitution, splitting, joining and
// regular-expression replacement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Runs text functions on fixed, generated input and checks the last result for a feature that a
// correct answer must have. The arguments are built ahead of the loop, while the lookup by name
// and a new context are part of every timed call. Most inputs come from long_list, whose words,
// commas and digits give the substitution, the split and the pattern something to match along its
// full length. The result variable lives outside the loop so that it can be examined after timing.
Value call_row(std::string_view name, std::vector<Arg> args) {
  FixedCtx ctx;
  return call(*registry::lookup(name), args, ctx);
}

// About 30,000 characters of short comma-separated words.
std::string long_list() {
  std::string s;
  // The size is tested before a word is added, so the text always ends with a comma. It reads
  // "w0,w1," up to "w999," and then starts again at "w0,", reaching 30,000 characters after 6,154
  // words.
  for (int i = 0; s.size() < 30'000; ++i) s += "w" + std::to_string(i % 1000) + ",";
  return s;
}

void substitute_all(benchmark::State& state) {
  const Arg text = Arg::val(Value::text(long_list()));
  const Arg old = Arg::val(Value::text(","));
  const Arg with = Arg::val(Value::text(";"));
  Value v;
  for (auto _ : state) {
    v = call_row("SUBSTITUTE", {text, old, with});
    benchmark::DoNotOptimize(v);
  }
  // The replacement contains no comma, so one that is still present means a match was missed.
  if (!v.is_text() || v.as_text().find(',') != std::string::npos) state.SkipWithError("wrong result");
}
BENCHMARK(substitute_all);

void textsplit_words(benchmark::State& state) {
  const Arg text = Arg::val(Value::text(long_list()));
  const Arg comma = Arg::val(Value::text(","));
  Value v;
  for (auto _ : state) {
    v = call_row("TEXTSPLIT", {text, comma});
    benchmark::DoNotOptimize(v);
  }
  // A loose lower bound: the list holds 6,154 words, and the pieces are laid out across columns,
  // not rows.
  if (!v.is_array() || v.as_array().cols() < 4'000) state.SkipWithError("wrong result");
}
BENCHMARK(textsplit_words);

void textjoin_column(benchmark::State& state) {
  std::vector<Value> cells;
  for (int i = 0; i < 2'000; ++i) cells.push_back(Value::text("item" + std::to_string(i)));
  const Arg range{Value::array(*Array::create(2'000, 1, std::move(cells))), true};
  const Arg delim = Arg::val(Value::text(", "));
  const Arg ignore = Arg::val(Value::boolean(true));
  Value v;
  for (auto _ : state) {
    v = call_row("TEXTJOIN", {delim, ignore, range});
    benchmark::DoNotOptimize(v);
  }
  // "item1999" is the last cell and no other item contains it, so finding it shows the join
  // reached the end of the range.
  if (!v.is_text() || v.as_text().rfind("item1999") == std::string::npos) state.SkipWithError("wrong result");
}
BENCHMARK(textjoin_column);

void regexreplace_digits(benchmark::State& state) {
  const Arg text = Arg::val(Value::text(long_list()));
  const Arg pattern = Arg::val(Value::text("[0-9]+"));
  const Arg with = Arg::val(Value::text("#"));
  Value v;
  for (auto _ : state) {
    v = call_row("REGEXREPLACE", {text, pattern, with});
    benchmark::DoNotOptimize(v);
  }
  // The input starts with "w0,w1,", so this prefix shows that replacing went on after the first
  // match. Position 0 is required, not merely a match somewhere in the text.
  if (!v.is_text() || v.as_text().find("w#,w#,") != 0) state.SkipWithError("wrong result");
}
BENCHMARK(regexreplace_digits);

}  // namespace
