// Copy and paste of a large block of numbers through the command bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/clipboard/clip_html.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times three clipboard paths: copying and pasting a block of cells, pasting tab-separated text,
// and reading cells out of an HTML table. The two paste benchmarks run session commands and put
// the starting workbook back, untimed, before each iteration. The HTML one calls the reader
// directly. Each checks its outcome after the loop and reports an error on a mismatch.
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
  // Keeps the filled workbook alive as the starting point. Source and target overlap, so without
  // the reset a second round would copy cells that were already shifted.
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
  // Pasting at B2 moves everything one row and one column, so the source's last cell (999, 999)
  // lands at (1000, 1000).
  if (!right || out.value(side, side) != Value::number(corner)) state.SkipWithError("wrong paste");
  state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(copy_paste_all)->Unit(benchmark::kMillisecond);

void paste_text(benchmark::State& state) {
  std::string text;
  // The largest number has 4 digits, so 8 bytes per cell cover digits, tabs and line ends without
  // regrowth.
  text.reserve(side * side * 8);
  for (std::uint32_t r = 0; r < side; ++r) {
    for (std::uint32_t c = 0; c < side; ++c) {
      if (c) text += '\t';
      text += std::to_string(r * 7 + c);
    }
    text += "\r\n";
  }
  JsonObject p;
  p.set("at", Json("A1"));
  p.set("text", Json(text));
  const Json params(std::move(p));
  Session s;
  s.new_workbook();
  const auto start = (*s.doc())->wb;
  bool right = true;
  for (auto _ : state) {
    state.PauseTiming();
    (*s.doc())->wb = start;
    state.ResumeTiming();
    right = right && s.execute("edit.paste", params);
  }
  const Sheet& out = (*s.doc())->wb->sheet(0);
  // The last cell holds 999 * 7 + 999 = 7992, which is 999 * 8.
  if (!right || out.value(side - 1, side - 1) != Value::number((side - 1) * 8.0)) state.SkipWithError("wrong paste");
  state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(paste_text)->Unit(benchmark::kMillisecond);

// 16 MiB of a table of numbered cells as a spreadsheet program writes them.
void table_cells(benchmark::State& state) {
  std::string html = "<html><body><table>";
  std::uint64_t cells = 0;
  // The spare 1,000 bytes leave room for the last row and the closing tags: ten cells with
  // six-digit numbers take 310 bytes and the tags 22.
  while (html.size() < clipboard::max_html_bytes - 1000) {
    html += "<tr>";
    for (int c = 0; c < 10; ++c, ++cells) html += "<td x:num=\"" + std::to_string(cells) + "\">" + std::to_string(cells) + "</td>";
    html += "</tr>\n";
  }
  html += "</table></body></html>";
  std::uint64_t read = 0;
  for (auto _ : state) {
    const auto rows = clipboard::table_cells(html);
    // Reset on each pass, so the check below compares the count of a single pass.
    read = 0;
    for (const auto& r : rows) read += r.cells.size();
    benchmark::DoNotOptimize(rows.data());
  }
  if (read != cells) state.SkipWithError("wrong cell count");
  state.SetBytesProcessed(state.iterations() * std::int64_t(html.size()));
}
BENCHMARK(table_cells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
