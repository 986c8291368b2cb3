// Stepping to the next threaded comment in a workbook of 100,000 records, half of them notes:
// a step searches the ordered records from the active cell instead of listing them all.
#include <benchmark/benchmark.h>

#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Workbook many_comments() {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    Comment c;
    c.author = "A";
    c.text = "note";
    c.threaded = r % 2 == 0;  // every other record is a note, which the list leaves out
    sheet.comments.emplace(CellRef{r, r % 7}, std::move(c));
  }
  wb.sheets[0] = Workbook::share(std::move(sheet));
  return wb;
}

void next_comment(benchmark::State& state) {
  Session s;
  s.add_document(DocState(many_comments(), std::nullopt, "Book1"));
  for (auto _ : state) {
    auto r = s.execute("review.nextComment", Json::object());
    if (!r) {
      state.SkipWithError("command failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(next_comment)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane
