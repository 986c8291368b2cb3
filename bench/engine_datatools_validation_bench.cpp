// Circling invalid data under a whole-column rule over 100,000 filled cells, half formulas.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 100'000;

// Column A: numbers 0..19 repeating on even rows (those above 10 break the rule), formulas
// =B<row> on odd rows (judged by their text, so all of them break it); a Whole 1..10 rule on A:A.
WorkbookSnapshot sample() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  auto formula = FormulaHandle::make(Formula("B1"));
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r % 2 == 0) {
      sh->set_value(r, 0, Value::number(r % 20));
    } else {
      Cell c = Cell::with_formula(formula);
      c.value = Value::number(1);
      sh->set_cell(r, 0, std::move(c));
    }
  }
  Validation v;
  v.ranges = {RangeRef::cols(0, 0)};
  v.kind = ValidationKind::Whole;
  v.f1 = "1";
  v.f2 = "10";
  sh->validations.push_back(v);
  return wb;
}

// Even rows with r % 20 outside 1..10, plus every odd row.
std::size_t expected() {
  std::size_t n = 0;
  for (std::uint32_t r = 0; r < rows; ++r) n += r % 2 == 1 || r % 20 < 1 || r % 20 > 10;
  return n;
}

void circle_invalid(benchmark::State& state) {
  Session s;
  s.new_workbook();
  (*s.doc())->wb = sample();
  const std::size_t want = expected();
  std::size_t got = 0;
  for (auto _ : state) {
    auto r = bench::run_or_skip(state, s, "data.circleInvalid", Json::object());
    if (!r) return;
    got = r->get("invalid")->as_array()->size();
  }
  if (got != want) state.SkipWithError("wrong number of invalid cells");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(circle_invalid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane
