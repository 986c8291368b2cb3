// Opening legacy workbooks: the largest corpus .xls, and a generated sheet of 1,000,000 cells
// (numbers, RK values and shared strings in 4,000 rows of 250 columns).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../tests/xlsx/xls_fixture.h"
#include "xlsx/xls/xls_read.h"

namespace {

using namespace quorvane;
using namespace quorvane::test::biff;

// Times opening .xls workbooks held in memory, one from a corpus on disk and one generated here.
// File loading and generation happen before the timed loops, so only read_xls and the release of
// its result are measured. The corpus benchmark reports bytes per second, the generated one cells
// per second.
void BM_OpenCorpusXls(benchmark::State& state) {
  // The corpus folder from QV_CORPUS_DIR, else as seen from the checkout's root.
  const char* dir = std::getenv("QV_CORPUS_DIR");
  const std::filesystem::path p =
      std::filesystem::path(dir ? dir : "../shared/corpus") / "poi/test-data/spreadsheet/53446.xls";
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // A missing file also ends up here, since a stream that did not open yields no bytes. The
  // benchmark is then skipped, not run on empty input.
  if (bytes.empty()) {
    state.SkipWithError("corpus not present");
    return;
  }
  for (auto _ : state) {
    auto r = read_xls(bytes);
    if (!r) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenCorpusXls)->Unit(benchmark::kMillisecond);

void BM_OpenMillionCells(benchmark::State& state) {
  std::vector<std::string> strings;
  for (int i = 0; i < 1000; ++i) strings.push_back("text " + std::to_string(i));
  std::string body;
  body.reserve(20'000'000);
  // An .xls sheet has at most 256 columns, so the million cells are spread as 4,000 rows of 250.
  for (std::uint16_t r = 0; r < 4000; ++r) {
    for (std::uint16_t c = 0; c < 250; ++c) {
      switch (c % 3) {
        case 0: body += number(r, c, 15, r * 0.5 + c); break;
        // In an RK value bit 1 marks an integer kept in the upper 30 bits, so r * 4 + 2 stores r:
        // row 3 gives 14.
        case 1: body += rk(r, c, 15, static_cast<std::uint32_t>(r * 4 + 2)); break;
        // The modulus keeps the index inside the table of 1,000 strings built above.
        default: body += label_sst(r, c, (r + c) % 1000); break;
      }
    }
  }
  const std::string bytes = file(stream(sst(strings, 1000) + default_xfs(), {{"Sheet1", body}}), "Workbook", 4);
  for (auto _ : state) {
    auto r = read_xls(bytes);
    if (!r) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_OpenMillionCells)->Unit(benchmark::kMillisecond);

}  // namespace
