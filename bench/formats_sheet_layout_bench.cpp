// Worksheet layout elements: writing many hyperlinks and column entries, reading them back.
#include <benchmark/benchmark.h>

#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Workbook linked_book() {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 20'000; ++r) {
    // Two links in each of 20,000 rows make the 40,000 that BM_ReadSheetLayout expects back.
    s.hyperlinks[CellRef{r, 0}] = Hyperlink{"https://example.com/item/" + std::to_string(r), std::nullopt};
    s.hyperlinks[CellRef{r, 1}] = Hyperlink{"Sheet1!C" + std::to_string(r + 1), "here"};
  }
  // Sizes cycle from 20 to 26, so neighbouring columns always differ and there are no runs of
  // equal size.
  for (std::uint32_t c = 0; c < 4'000; ++c) s.cols[c].size = static_cast<float>(20 + c % 7);
  s.merges.reserve(5'000);
  // Each merge covers columns 3 and 4 of one row, clear of the links in columns 0 and 1.
  for (std::uint32_t r = 0; r < 5'000; ++r) s.merges.emplace_back(r, 3, r, 4);
  return wb;
}

void BM_WriteSheetLayout(benchmark::State& state) {
  const Workbook wb = linked_book();
  std::size_t size = 0;
  for (auto _ : state) {
    // A new BookOut for each pass, so nothing collected by one write carries into the next.
    BookOut out;
    auto [text, rels] = write_sheet(wb, 0, true, out);
    size = text.size() + rels.entries().size();
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("nothing written");
}
BENCHMARK(BM_WriteSheetLayout)->Unit(benchmark::kMillisecond);

void BM_ReadSheetLayout(benchmark::State& state) {
  // Saved once before the loop, so only reading is timed.
  const auto bytes = write_xlsx(linked_book(), XlsxKind::Workbook);
  if (!bytes) {
    state.SkipWithError("save failed");
    return;
  }
  std::size_t links = 0;
  for (auto _ : state) {
    auto r = read_xlsx(*bytes);
    // A failed read counts as 0 links and so fails the check below.
    links = r ? r->first.sheet(0).hyperlinks.size() : 0;
    benchmark::DoNotOptimize(links);
  }
  if (links != 40'000) state.SkipWithError("links lost");
}
BENCHMARK(BM_ReadSheetLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
