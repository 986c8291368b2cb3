// Flash fill of a million-row block and painting two million cells, through the command bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times two commands that extend a small sample over a large area: flash fill works from one typed
// example, the format painter from two formatted cells. Both build their input once, keep it as a
// snapshot and put it back with the clock stopped before each run. The last row is checked after
// the loop, so a partial result marks the benchmark as failed.
constexpr std::uint32_t rows = 1'000'000;

void flash_fill_block(benchmark::State& state) {
  Session s;
  s.new_workbook();
  // The cells are written to a private copy, which becomes the document's workbook once it is
  // complete.
  auto wb = std::make_shared<Workbook>(*(*s.doc())->wb);
  Sheet& sh = *wb->sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r)
    sh.set_value(r, 0, Value::text("first" + std::to_string(r) + " last" + std::to_string(r % 977)));
  // The one example for A1's "first0 last0": second word in capitals, a comma, then the first
  // word's initial and a dot.
  sh.set_value(0, 1, Value::text("LAST0, f."));
  (*s.doc())->wb = std::move(wb);
  const auto start = (*s.doc())->wb;
  const Json p = *parse_json(R"({"range":"B2"})");
  bool right = true;
  for (auto _ : state) {
    bench::restore(state, s, start);
    right = right && s.execute("edit.flashFill", p);
  }
  const Value last = (*s.doc())->wb->sheet(0).value(rows - 1, 1);
  // For the last row 999,999 % 977 is 528, so B1000000 must read "LAST528, f.".
  const std::string want = "LAST" + std::to_string((rows - 1) % 977) + ", f.";
  if (!right || last != Value::text(want)) state.SkipWithError("wrong flash fill");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows});
}
BENCHMARK(flash_fill_block)->Unit(benchmark::kMillisecond)->Iterations(3);

void paint_two_million(benchmark::State& state) {
  Session s;
  s.new_workbook();
  if (!s.execute("cell.set", *parse_json(R"({"cell":"A1","input":"10%"})")) ||
      !s.execute("cell.set", *parse_json(R"({"cell":"B1","input":"1/2/2024"})")) ||
      !s.execute("selection.set", *parse_json(R"({"range":"A1:B1"})")))
    state.SkipWithError("setup failed");
  const auto start = (*s.doc())->wb;
  const Json pick = *parse_json(R"({"sticky":true})");
  const Json p = *parse_json(R"({"apply":"D1:E1000000"})");
  // The sticky pick from A1:B1 is made once, untimed, and has to serve every iteration, since the
  // loop only applies it.
  bool right = static_cast<bool>(s.execute("edit.formatPainter", pick));
  for (auto _ : state) {
    bench::restore(state, s, start);
    right = right && s.execute("edit.formatPainter", p);
  }
  const Sheet& sh = (*s.doc())->wb->sheet(0);
  // The two-column pattern repeats across the target: D takes A1's style and E takes B1's.
  if (!right || sh.style_id(rows - 1, 4) != sh.style_id(0, 1) || sh.style_id(rows - 1, 3) != sh.style_id(0, 0))
    state.SkipWithError("wrong paint");
  state.SetItemsProcessed(state.iterations() * std::int64_t{rows} * 2);
}
BENCHMARK(paint_two_million)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane
