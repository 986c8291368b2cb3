// Opening and saving a workbook read from a file with 200 charts of 3 series over 1,000 rows each:
// saved as read, and saved after an edit of a value in every series.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t chart_rows = 1'000;
constexpr std::uint32_t chart_count = 200;

// A sheet of 1,000 rows × 4 columns (a label and three numbers) and 200 column charts over them,
// written and read again, so that the charts come from a file as a user's would.
const Workbook& charts_book() {
  static const Workbook wb = [] {
    Workbook w;
    Sheet* s = w.sheet_mut(0);
    for (std::uint32_t r = 0; r < chart_rows; ++r) {
      s->cells.set(r, 0, Cell(Value::text("item " + std::to_string(r))));
      for (std::uint32_t c = 1; c < 4; ++c) s->cells.set(r, c, Cell(Value::number(r * 1.5 + c)));
    }
    for (std::uint32_t k = 0; k < chart_count; ++k) {
      Chart chart;
      chart.id = k + 1;
      chart.anchor.cell = CellRef{k * 20, 6};
      chart.anchor.width = 480;
      chart.anchor.height = 288;
      chart.title = "Chart " + std::to_string(k);
      for (const char* col : {"B", "C", "D"}) {
        Series series;
        series.name = std::string("Sheet1!$") + col + "$1";
        series.categories = "Sheet1!$A$2:$A$" + std::to_string(chart_rows);
        series.values = std::string("Sheet1!$") + col + "$2:$" + col + "$" + std::to_string(chart_rows);
        chart.series.push_back(std::move(series));
      }
      s->charts.push_back(std::move(chart));
    }
    auto bytes = write_xlsx(w, XlsxKind::Workbook);
    auto read = bytes ? read_xlsx(*bytes) : decltype(read_xlsx(*bytes))(Err{IoError::invalid("not written")});
    return read ? std::move(read->first) : Workbook();
  }();
  return wb;
}

void open_charts(benchmark::State& state) {
  static const std::string bytes = *write_xlsx(charts_book(), XlsxKind::Workbook);
  bench::open_each_step(state, bytes);
}

// "edited" 1: a value under every series changed since the file was read.
void save_charts(benchmark::State& state) {
  Workbook wb = charts_book();
  if (wb.sheet(0).charts.size() != chart_count) state.SkipWithError("charts not read");
  if (state.range(0) != 0)
    for (std::uint32_t c = 1; c < 4; ++c) wb.sheet_mut(0)->cells.set(500, c, Cell(Value::number(-1)));
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = write_xlsx(wb, XlsxKind::Workbook);
    size = r ? r->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("save failed");
  state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(open_charts)->Unit(benchmark::kMillisecond);
BENCHMARK(save_charts)->ArgName("edited")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
