// Formatting large areas: bold and a cell style over a block of numbers in a few styles, bold over
// every column, borders on every cell of a column, AutoFit of a long column of texts, wrapping a
// long column of sentences, and a row height over every row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <random>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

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

// Runs the command on a fresh copy of `start` per iteration; returns the last result.
WorkbookSnapshot run_on(benchmark::State& state, const WorkbookSnapshot& start, std::string_view id,
                        std::string_view params, std::uint64_t items, std::string_view selection = "A1") {
  Session s;
  s.new_workbook();
  DocState& d = **s.doc();
  d.selection = Selection{{*RangeRef::parse(selection)}, CellRef{}, CellRef{}};
  const Json p = *parse_json(params);
  // One untimed run first: building the input leaves the allocator's free lists in a state that
  // only the first run after it pays for.
  d.wb = start;
  if (auto r = s.execute(id, p); !r) state.SkipWithError(r.error().text().c_str());
  for (auto _ : state) {
    bench::restore(state, s, start);
    if (!bench::run_or_skip(state, s, id, p)) break;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
  return d.wb;
}

void run_bold(benchmark::State& state, const WorkbookSnapshot& start, std::string_view params,
              std::size_t want_styles, std::uint64_t items) {
  const WorkbookSnapshot out = run_on(state, start, "home.bold", params, items);
  // One derived style per distinct old style, whatever the number of cells.
  if (out->styles.size() != want_styles) state.SkipWithError("wrong number of styles");
  if (!out->styles.get(out->sheet(0).style_id(0, 0)).font.bold) state.SkipWithError("A1 is not bold");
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

void cell_style_block(benchmark::State& state) {
  const WorkbookSnapshot start = numbers_in_three_styles();
  const std::size_t styles = start->styles.size();
  const WorkbookSnapshot out = run_on(state, start, "home.cellStyle", R"({"name":"Good","range":"A1:J100000"})",
                                      std::uint64_t{block_rows} * block_cols);
  if (out->styles.size() != styles + 3) state.SkipWithError("wrong number of styles");
  if (out->styles.get(out->sheet(0).style_id(99'999, 9)).fill.pattern() != PatternType::Solid)
    state.SkipWithError("J100000 has no fill");
}
BENCHMARK(cell_style_block)->Unit(benchmark::kMillisecond);

// Every cell of the column derives its own style: no memo, one lookup per cell.
void borders_column(benchmark::State& state) {
  const WorkbookSnapshot start = std::make_shared<Workbook>();
  const WorkbookSnapshot out = run_on(state, start, "home.borders", R"({"preset":"all","range":"A:A"})", 1'048'576);
  if (out->sheet(0).cells.len() != 1'048'576) state.SkipWithError("wrong cell count");
  if (out->styles.get(out->sheet(0).style_id(1'048'575, 0)).borders.bottom.style != BorderStyle::Thin)
    state.SkipWithError("the last cell has no bottom line");
}
BENCHMARK(borders_column)->Unit(benchmark::kMillisecond);

// A column of texts of 1 to 40 letters from a fixed seed.
WorkbookSnapshot column_of_texts(std::uint32_t rows, std::size_t& longest) {
  auto wb = std::make_shared<Workbook>();
  Sheet& sh = *wb->sheet_mut(0);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> length(1, 40);
  longest = 0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const auto n = static_cast<std::size_t>(length(rng));
    longest = std::max(longest, n);
    sh.set_value(r, 0, Value::text(std::string(n, 'a')));
  }
  return wb;
}

void autofit_column(benchmark::State& state) {
  constexpr std::uint32_t rows = 1'000'000;
  std::size_t longest = 0;
  const WorkbookSnapshot start = column_of_texts(rows, longest);
  const WorkbookSnapshot out = run_on(state, start, "home.autofitColumnWidth", R"({"cols":"A:A"})", rows);
  // Every "a" is 0.52 em of an 11-point font; 6 pixels of padding.
  const float want = std::ceil(0.52f * static_cast<float>(longest) * 11.0f * 96.0f / 72.0f + 6.0f);
  const auto& cols = out->sheet(0).cols;
  if (!cols.contains(0) || !cols.at(0).size || std::fabs(*cols.at(0).size - want) > 1.0f)
    state.SkipWithError("wrong width");
}
BENCHMARK(autofit_column)->Unit(benchmark::kMillisecond);

// Wrapping a column of 100,000 sentences of 60 to 100 characters: every row is fitted again,
// each counting the lines its text breaks into.
void wrap_text_column(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  auto wb = std::make_shared<Workbook>();
  Sheet& sh = *wb->sheet_mut(0);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> word(1, 10), total(60, 100);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string text;
    const auto n = static_cast<std::size_t>(total(rng));
    while (text.size() < n) {
      if (!text.empty()) text += ' ';
      text.append(static_cast<std::size_t>(word(rng)), static_cast<char>('a' + r % 26));
    }
    sh.set_value(r, 0, Value::text(text));
  }
  const WorkbookSnapshot start = wb;
  const WorkbookSnapshot out = run_on(state, start, "home.wrapText", R"({"range":"A1:A100000"})", rows);
  if (!out->sheet(0).rows.contains(0)) state.SkipWithError("rows not fitted");
}
BENCHMARK(wrap_text_column)->Unit(benchmark::kMillisecond);

void row_height_all_rows(benchmark::State& state) {
  const WorkbookSnapshot start = std::make_shared<Workbook>();
  const WorkbookSnapshot out = run_on(state, start, "home.rowHeight", R"({"height":30})", 1'048'576, "B:D");
  if (out->sheet(0).rows.size() != 1'048'576) state.SkipWithError("wrong number of row entries");
}
BENCHMARK(row_height_all_rows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
