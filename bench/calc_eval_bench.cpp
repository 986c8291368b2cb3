// Evaluations per second of a typical formula mix over a sheet of 100,000 rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calc/evaluator.h"
#include "calc/shown_host.h"
#include "formula/parser.h"
#include "model/workbook.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

constexpr std::uint32_t rows = 100'000;

const Workbook& sheet_of_rows() {
  static const Workbook wb = [] {
    Workbook w;
    Sheet* s = w.sheet_mut(0);
    for (std::uint32_t r = 0; r < rows; ++r) {
      s->set_value(r, 0, Value::number(r % 1000));
      s->set_value(r, 1, Value::number(r * 0.5));
      s->set_value(r, 2, Value::text(r % 2 ? "odd" : "even"));
    }
    return w;
  }();
  return wb;
}

const char* const mix[] = {
    "=A5*2+B5-1",
    "=IF(A7>500,\"big\",\"small\")",
    "=SUM(A1:A100000)",
    "=COUNT(A:A)",
    "=AVERAGE(B1:B100000)",
    "=SUMIF(C1:C100000,\"odd\",B1:B100000)",
    "=INDEX(A1:C100000,500,2)",
    "=XLOOKUP(999,A1:A100000,B1:B100000)",
    "=TEXT(B9,\"0.00\")",
    "=LET(x,A11,y,B11,x*x+y)",
    "=IFERROR(A12/(A12-12),0)",
    "=ROWS(TRIMRANGE(A:A))",
};

void BM_EvalMix(benchmark::State& state) {
  const Workbook& wb = sheet_of_rows();
  std::vector<Expr> trees;
  for (const char* f : mix) trees.push_back(*parse(f));
  calc::ShownHost host(wb, 1, 46000.5);
  std::size_t evaluations = 0;
  Value last;
  for (auto _ : state) {
    for (std::size_t i = 0; i < trees.size(); ++i) {
      calc::Evaluator ev(host, 0, 20 + static_cast<std::uint32_t>(i), 5);
      last = ev.deref(ev.eval_inner(trees[i]));
      benchmark::DoNotOptimize(last);
    }
    evaluations += trees.size();
  }
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  if (!last.is_number()) state.SkipWithError("the last formula of the mix gave no number");
}
BENCHMARK(BM_EvalMix)->Unit(benchmark::kMillisecond);

// Cell-level formulas alone: what most cells of a sheet hold.
void BM_EvalSmallFormulas(benchmark::State& state) {
  const Workbook& wb = sheet_of_rows();
  std::vector<Expr> trees;
  for (const char* f : {"=A5*2+B5-1", "=IF(A7>500,\"big\",\"small\")", "=LET(x,A11,y,B11,x*x+y)", "=C3&\"-\"&A3"})
    trees.push_back(*parse(f));
  calc::ShownHost host(wb, 1, 46000.5);
  std::size_t evaluations = 0;
  std::uint32_t row = 0;
  for (auto _ : state) {
    for (const Expr& t : trees) {
      calc::Evaluator ev(host, 0, row, 5);
      benchmark::DoNotOptimize(ev.deref(ev.eval_inner(t)));
    }
    evaluations += trees.size();
    row = (row + 1) % rows;
  }
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvalSmallFormulas);

// Evaluation that is all nodes: a LAMBDA calling itself 8,191 times, each call an IF, a
// comparison, a subtraction and an addition. The step count the time budget keeps sits on this
// path, once per node.
void BM_EvalLambdaRecursion(benchmark::State& state) {
  const Workbook& wb = sheet_of_rows();
  const Expr tree = *parse("=LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,12))");
  calc::ShownHost host(wb, 1, 46000.5);
  Value last;
  for (auto _ : state) {
    calc::Evaluator ev(host, 0, 0, 5);
    last = ev.deref(ev.eval_inner(tree));
    benchmark::DoNotOptimize(last);
  }
  if (last != Value::number(4096)) state.SkipWithError("the recursion gave another result");
}
BENCHMARK(BM_EvalLambdaRecursion)->Unit(benchmark::kMicrosecond);

}  // namespace
