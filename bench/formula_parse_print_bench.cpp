// Throughput of parsing formula text and printing it back in canonical form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formula/parser.h"
#include "formula/printer.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// A mix of typical worksheet formulas, each with its canonical print.
struct Shape {
  // As a user might type it: with the equals sign, and in one case with lower case and spaces. The
  // canonical text drops these, so =sum( a1 , $b$2 ) has to print as SUM(A1,$B$2).
  std::string_view text;
  std::string_view canonical;
};
constexpr Shape shapes[] = {
    {"=A1+B1", "A1+B1"},
    {"=SUM(A1:A100)", "SUM(A1:A100)"},
    {"=sum( a1 , $b$2 )", "SUM(A1,$B$2)"},
    {"=IF(B2>=10,\"ok\",\"low\")", "IF(B2>=10,\"ok\",\"low\")"},
    {"=VLOOKUP($A2,Sheet2!$A:$D,4,FALSE)", "VLOOKUP($A2,Sheet2!$A:$D,4,FALSE)"},
    {"=ROUND(C3*1.075,2)", "ROUND(C3*1.075,2)"},
    {"=SUMIFS(Data!$C:$C,Data!$A:$A,$A5,Data!$B:$B,\">=\"&B$1)", "SUMIFS(Data!$C:$C,Data!$A:$A,$A5,Data!$B:$B,\">=\"&B$1)"},
    {"=Table1[@Qty]*Table1[@Price]", "Table1[@Qty]*Table1[@Price]"},
    {"=IFERROR(INDEX('Sales 2024'!B:B,MATCH(D4,'Sales 2024'!A:A,0)),0)",
     "IFERROR(INDEX('Sales 2024'!B:B,MATCH(D4,'Sales 2024'!A:A,0)),0)"},
    {"=(A1-B1)/B1%", "(A1-B1)/B1%"},
    {"=AVERAGE(B2:B13)-STDEV(B2:B13)*2", "AVERAGE(B2:B13)-STDEV(B2:B13)*2"},
    {"=TEXT(NOW(),\"yyyy-mm-dd\")&\" \"&A1", "TEXT(NOW(),\"yyyy-mm-dd\")&\" \"&A1"},
};

// Draws n indexes into `shapes`, with repeats. A fixed seed gives the same picks on each run,
// though another standard library may map the same random numbers to other picks.
std::vector<std::size_t> sample(std::int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(shapes) - 1);
  std::vector<std::size_t> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.push_back(pick(rng));
  return out;
}

// Mixes in one byte at a time by xor and multiplication, so the order of the bytes matters. The
// unsigned product wraps around by definition.
std::uint64_t digest(std::string_view s) {
  std::uint64_t h = 1469598103934665603u;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211u;
  return h;
}

void parse_and_print(benchmark::State& state) {
  const auto picks = sample(state.range(0), 7);
  std::vector<std::string> inputs;
  std::uint64_t want = 0;
  for (std::size_t i : picks) {
    inputs.emplace_back(shapes[i].text);
    // The sum over one pass; adding digests lets a single number stand for all the texts.
    want += digest(shapes[i].canonical);
  }
  std::uint64_t got = 0;
  std::string out;
  for (auto _ : state) {
    for (const auto& text : inputs) {
      auto tree = parse(text);
      // Cleared before the result is tested, so a formula that fails to parse gives the digest of
      // an empty text and not that of the previous formula.
      out.clear();
      if (tree) write_expr(out, *tree, PrintCtx{});
      got += digest(out);
    }
  }
  benchmark::DoNotOptimize(got);
  // Both sides wrap modulo 2^64 in the same way, so the comparison holds however many passes were
  // run.
  if (got != want * state.iterations()) state.SkipWithError("wrong canonical text");
  state.SetItemsProcessed(state.iterations() * std::int64_t(inputs.size()));
}
BENCHMARK(parse_and_print)->Arg(1'000)->Arg(100'000);

void parse_only(benchmark::State& state) {
  const auto picks = sample(state.range(0), 11);
  std::vector<std::string> inputs;
  for (std::size_t i : picks) inputs.emplace_back(shapes[i].text);
  std::int64_t ok = 0;
  for (auto _ : state)
    for (const auto& text : inputs) ok += parse(text).has_value();
  // Also puts the parse results to use, so the compiler can't drop the calls.
  if (ok != state.iterations() * std::int64_t(inputs.size())) state.SkipWithError("a formula failed to parse");
  state.SetItemsProcessed(state.iterations() * std::int64_t(inputs.size()));
}
BENCHMARK(parse_only)->Arg(1'000);

void print_only(benchmark::State& state) {
  const auto picks = sample(state.range(0), 13);
  std::vector<Expr> trees;
  std::uint64_t want = 0;
  for (std::size_t i : picks) {
    // Parsed before the loop, so only printing is timed.
    trees.push_back(*parse(shapes[i].text));
    want += shapes[i].canonical.size();
  }
  std::uint64_t got = 0;
  std::string out;
  for (auto _ : state) {
    for (const auto& t : trees) {
      out.clear();
      write_expr(out, t, PrintCtx{});
      // Sums lengths where parse_and_print sums digests, so hashing adds nothing to the measured
      // time.
      got += out.size();
    }
  }
  if (got != want * state.iterations()) state.SkipWithError("wrong canonical text");
  state.SetItemsProcessed(state.iterations() * std::int64_t(trees.size()));
}
BENCHMARK(print_only)->Arg(1'000);

// A formula of 100,000 terms: refused cleanly, in time linear in its length.
void long_chain(benchmark::State& state) {
  std::string text = "=1";
  // Starts at 1 because the first term is already there: 10,000 terms make a text of 20,000 bytes.
  for (std::int64_t i = 1; i < state.range(0); ++i) text += "+1";
  std::int64_t refused = 0;
  for (auto _ : state) refused += !parse(text).has_value();
  if (refused != state.iterations()) state.SkipWithError("a chain this long must be refused");
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
// With time linear in the length, both sizes show about the same bytes per second.
BENCHMARK(long_chain)->Arg(10'000)->Arg(100'000);

}  // namespace
