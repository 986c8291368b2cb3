// Copy and paste of a large block of numbers through the command bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/session.h"

namespace quorvane {
namespace {

constexpr std::uint32_t side = 1'000;

void copy_paste_all(benchmark::State& state) {
  Session s;
  s.new_workbook();
  DocState& d = **s.doc();
  auto wb = std::make_shared<Workbook>(*d.wb);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  double corner = 0;
  Sheet& sheet = *wb->sheet_mut(0);
  for (std::uint32_t r = 0; r < side; ++r)
    for (std::uint32_t c = 0; c < side; ++c) {
      const double x = dist(rng);
      if (r == side - 1 && c == side - 1) corner = x;
      sheet.set_value(r, c, Value::number(x));
    }
  d.wb = std::move(wb);
  const auto start = d.wb;
  bool right = true;
  for (auto _ : state) {
    state.PauseTiming();
    (*s.doc())->wb = start;
    state.ResumeTiming();
    auto copied = s.execute("edit.copy", *parse_json(R"({"range":"A1:ALL1000"})"));
    auto pasted = s.execute("edit.pasteSpecial", *parse_json(R"({"what":"all","at":"B2"})"));
    right = right && copied && pasted;
  }
  const Sheet& out = (*s.doc())->wb->sheet(0);
  if (!right || out.value(side, side) != Value::number(corner)) state.SkipWithError("wrong paste");
  state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(copy_paste_all)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
