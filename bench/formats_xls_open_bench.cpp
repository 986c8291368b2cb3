// Opening legacy workbooks: the largest corpus .xls and the formula stress test, a generated sheet
// of 1,000,000 cells (numbers, RK values and shared strings in 4,000 rows of 250 columns), and
// 200,000 cells sharing one formula.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../tests/formats/xls_fixture.h"
#include "formats/xls/xls_read.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;
using namespace quorvane::test::biff;

// The corpus folder from QV_CORPUS_DIR, else as seen from the checkout's root.
std::string corpus_file(const char* rel) {
  const char* dir = std::getenv("QV_CORPUS_DIR");
  std::ifstream in(std::filesystem::path(dir ? dir : "../shared/corpus") / rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Argument 0: the largest corpus .xls; 1: the formula stress test.
void BM_OpenCorpusXls(benchmark::State& state) {
  const std::string bytes = corpus_file(state.range(0) == 0 ? "poi/test-data/spreadsheet/53446.xls"
                                                            : "test_files/formula_stress_test.xls");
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
BENCHMARK(BM_OpenCorpusXls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenMillionCells(benchmark::State& state) {
  std::vector<std::string> strings;
  for (int i = 0; i < 1000; ++i) strings.push_back("text " + std::to_string(i));
  std::string body;
  body.reserve(20'000'000);
  for (std::uint16_t r = 0; r < 4000; ++r) {
    for (std::uint16_t c = 0; c < 250; ++c) {
      switch (c % 3) {
        case 0: body += number(r, c, 15, r * 0.5 + c); break;
        case 1: body += rk(r, c, 15, static_cast<std::uint32_t>(r * 4 + 2)); break;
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

// 200,000 cells in 50,000 rows of four columns sharing one formula (A + B * 2 of their row),
// each decoded, printed and parsed at its own cell.
void BM_OpenSharedFormulas(benchmark::State& state) {
  const std::string rel_a = u8(0x2C) + u16(0) + u16(0xC000 | 0xFE);  // two columns left
  const std::string rel_b = u8(0x2C) + u16(0) + u16(0xC000 | 0xFF);  // one column left
  const std::string tokens = rel_a + rel_b + u8(0x1E) + u16(2) + u8(0x05) + u8(0x03);
  std::string body;
  body.reserve(12'000'000);
  for (std::uint16_t block = 0; block < 50; ++block) {
    const std::uint16_t first = static_cast<std::uint16_t>(block * 1000);
    for (std::uint16_t r = first; r < first + 1000; ++r) {
      body += number(r, 0, 15, r) + number(r, 1, 15, 1);
      for (std::uint16_t c = 2; c < 6; ++c) {
        body += formula(r, c, exp_token(first, 2), r + 2);
        if (r == first && c == 2) body += shrfmla(first, first + 999, 2, 5, tokens);
      }
    }
  }
  const std::string bytes = file(stream(default_xfs(), {{"Sheet1", body}}), "Workbook", 4);
  for (auto _ : state) {
    auto r = read_xls(bytes);
    if (!r) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200'000);
}
BENCHMARK(BM_OpenSharedFormulas)->Unit(benchmark::kMillisecond);

}  // namespace
