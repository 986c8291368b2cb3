// Fill Down of a million cells through the command bus, against entering the same formula
// with "range.fill" and pasting it; and "range.fill" of a formula without references.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times commands that fill column A down to row 1,000,000, each timed run starting from the same
// snapshot, in which just A1 holds content. The fill benchmarks are thin wrappers that pass
// fill_column a command, its parameters and the expected result, while the paste case has its own
// loop because it needs a copy and another selection first. Setup comes before the loop and the
// check of the last cell after it, so neither is timed.
constexpr std::uint32_t rows = 1'000'000;

// Runs `command` on a fresh copy of a sheet whose A1 holds `input`, and checks A1000000.
void fill_column(benchmark::State& state, std::string_view command, std::string_view params, std::string_view input,
                 bool formula, std::string_view last_text = "B1000000+1") {
  Session s;
  s.new_workbook();
  JsonObject entry;
  entry.set("cell", Json("A1"));
  entry.set("input", Json(input));
  entry.set("value", Json(input));
  if (!s.execute("cell.set", Json(std::move(entry)))) state.SkipWithError("setup failed");
  // The range.fill parameters name no range, so that command depends on this selection;
  // bench::restore leaves it in place.
  if (!s.execute("selection.set", *parse_json(R"({"range":"A1:A1000000","active":"A1"})")))
    state.SkipWithError("setup failed");
  const auto start = (*s.doc())->wb;
  const Json p = *parse_json(params);
  bool right = true;
  for (auto _ : state) {
    bench::restore(state, s, start);
    // After a failed run the && sends no further commands, and the failure is reported below the
    // loop.
    right = right && s.execute(command, p);
  }
  const Cell* last = (*s.doc())->wb->sheet(0).cell(rows - 1, 0);
  // Filling =B1+1 down 999,999 rows turns B1 into B1000000, and the text is compared without its
  // equals sign.
  const bool ok = last && (formula ? last->formula && last->formula->text() == last_text
                                   : last->value == Value::number(7));
  if (!right || !ok) state.SkipWithError("wrong fill");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows});
}

void fill_down_numbers(benchmark::State& state) {
  fill_column(state, "edit.fillDown", R"({"range":"A1:A1000000"})", "7", false);
}
BENCHMARK(fill_down_numbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void fill_down_formula(benchmark::State& state) {
  fill_column(state, "edit.fillDown", R"({"range":"A1:A1000000"})", "=B1+1", true);
}
BENCHMARK(fill_down_formula)->Unit(benchmark::kMillisecond)->Iterations(1);

void range_fill_formula(benchmark::State& state) {
  fill_column(state, "range.fill", R"({"input":"=B1+1"})", "=B1+1", true);
}
BENCHMARK(range_fill_formula)->Unit(benchmark::kMillisecond)->Iterations(1);

void range_fill_row_times_2(benchmark::State& state) {
  // ROW()*2 has no reference to shift, so the last cell must hold the same text as A1 instead of
  // the default.
  fill_column(state, "range.fill", R"({"input":"=ROW()*2"})", "=ROW()*2", true, "ROW()*2");
}
BENCHMARK(range_fill_row_times_2)->Unit(benchmark::kMillisecond)->Iterations(1);

// A1's =B1+1 copied and pasted over A2:A1000000.
void paste_formula(benchmark::State& state) {
  Session s;
  s.new_workbook();
  // Copy and target selection are made once: edit.paste gets empty parameters and relies on both,
  // and the loop resets just the workbook and the undo list.
  bool right = s.execute("cell.set", *parse_json(R"({"cell":"A1","input":"=B1+1"})")) &&
               s.execute("edit.copy", *parse_json(R"({"range":"A1"})")) &&
               s.execute("selection.set", *parse_json(R"({"range":"A2:A1000000","active":"A2"})"));
  if (!right) state.SkipWithError("setup failed");
  const auto start = (*s.doc())->wb;
  const Json p = Json::object();
  for (auto _ : state) {
    state.PauseTiming();
    (*s.doc())->wb = start;
    (*s.doc())->undo.clear();
    state.ResumeTiming();
    right = right && s.execute("edit.paste", p);
  }
  const Cell* last = (*s.doc())->wb->sheet(0).cell(rows - 1, 0);
  if (!right || !last || !last->formula || last->formula->text() != "B1000000+1") state.SkipWithError("wrong paste");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows});
}
BENCHMARK(paste_formula)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorvane
