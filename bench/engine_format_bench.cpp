// Restyling large ranges: bold over a block of numbers in a few styles, and over every column.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

constexpr std::uint32_t block_rows = 100'000;
constexpr std::uint32_t block_cols = 10;

// A1:J100000 of numbers from a fixed seed, each cell in one of three styles.
WorkbookSnapshot numbers_in_three_styles() {
  auto wb = std::make_shared<Workbook>();
  StyleId ids[3];
  for (int i = 0; i < 3; ++i) {
    Style st;
    st.num_fmt = NumFmt(i == 0 ? "General" : i == 1 ? "0.00" : "0%");
    st.font.italic = i == 2;
    ids[i] = wb->styles.intern(st);
  }
  Sheet& sh = *wb->sheet_mut(0);
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  for (std::uint32_t r = 0; r < block_rows; ++r)
    for (std::uint32_t c = 0; c < block_cols; ++c) sh.set_cell(r, c, Cell(Value::number(dist(rng)), ids[(r + c) % 3]));
  return wb;
}

void run_bold(benchmark::State& state, const WorkbookSnapshot& start, std::string_view params,
              std::size_t want_styles, std::uint64_t items) {
  Session s;
  s.new_workbook();
  DocState& d = **s.doc();
  const Json p = *parse_json(params);
  for (auto _ : state) {
    state.PauseTiming();
    d.wb = start;
    d.undo.clear();
    state.ResumeTiming();
    auto r = s.execute("home.bold", p);
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
  // One derived style per distinct old style, whatever the number of cells.
  if (d.wb->styles.size() != want_styles) state.SkipWithError("wrong number of styles");
  if (!d.wb->styles.get(d.wb->sheet(0).style_id(0, 0)).font.bold) state.SkipWithError("A1 is not bold");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
}

void bold_block(benchmark::State& state) {
  const WorkbookSnapshot start = numbers_in_three_styles();
  const std::size_t styles = start->styles.size();
  run_bold(state, start, R"({"on":true,"range":"A1:J100000"})", styles + 3, std::uint64_t{block_rows} * block_cols);
  const Sheet& sh = start->sheet(0);
  if (sh.cells.len() != std::uint64_t{block_rows} * block_cols) state.SkipWithError("wrong cell count");
}
BENCHMARK(bold_block)->Unit(benchmark::kMillisecond);

void bold_all_columns(benchmark::State& state) {
  const WorkbookSnapshot start = std::make_shared<Workbook>();
  run_bold(state, start, R"({"on":true,"range":"A:XFD"})", 2, 16'384);
}
BENCHMARK(bold_all_columns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
