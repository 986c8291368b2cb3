// Reading binary workbooks: a generated sheet of 1,000,000 cells and the largest corpus file.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../tests/formats/xlsb_records.h"
#include "formats/package/zip.h"
#include "formats/xlsb/package_meta.h"
#include "formats/xlsb/xlsb.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

using xlsb_test::Fields;
using xlsb_test::rec;

// The package together with the answer expected from reading it: generated_million_cells compares
// `cells` and `sum` with what digest finds in `bytes`.
struct Generated {
  std::string bytes;
  std::uint64_t cells = 0;
  double sum = 0;  // of the numbers, in reading order
};

// 1,000 rows of 1,000 cells: RK integers, floats, shared strings, in-cell texts and numeric
// formula results in turn, as a real export mixes them.
Generated generate(std::uint32_t rows, std::uint32_t cols) {
  // The fixed seed gives the same cells on each run, so timings of different runs compare like
  // with like.
  std::mt19937 rng(7);
  Generated g;
  std::string sheet = rec(129) + rec(145);
  const std::uint32_t shared = 1000;
  for (std::uint32_t r = 0; r < rows; ++r) {
    sheet += rec(0, Fields().u32(r).zeros(9).u32(0));
    for (std::uint32_t c = 0; c < cols; ++c) {
      Fields p = Fields().u32(c).u32(0);
      // The column picks the kind of cell, so 1,000 columns hold 200 of each kind per row. Kinds
      // 0, 1 and 4 are numbers and go into the sum; 2 and 3 are texts and only count as cells.
      switch (c % 5) {
        case 0: {
          const std::int32_t v = static_cast<std::int32_t>(rng() % 100'000);
          // The value moves up two bits to leave room for the flags, and flag 2 marks an integer:
          // 5 becomes 5 * 4 + 2 = 22. Values stay below 100,000, so the shift loses nothing.
          sheet += rec(2, p.u32((static_cast<std::uint32_t>(v) << 2) | 2));
          g.sum += v;
          break;
        }
        case 1: {
          // Thousandths from 0 to 999.999, most of which have no exact binary form, so the
          // rounding of the sum depends on the order of the additions.
          const double x = static_cast<double>(rng() % 1'000'000) / 1000.0;
          sheet += rec(5, p.f64(x));
          g.sum += x;
          break;
        }
        case 2:
          // The index stays below `shared`, the number of entries written to the string table
          // further down.
          sheet += rec(7, p.u32(rng() % shared));
          break;
        case 3:
          sheet += rec(6, p.str("cell text " + std::to_string(rng() % 1000)));
          break;
        default: {
          const double x = static_cast<double>(rng() % 1000);
          // The result comes first, then the formula, whose length of 3 matches the three single
          // bytes after it.
          sheet += rec(9, p.f64(x).u16(0).u32(3).u8(0x1E).u8(0x01).u8(0x00).u32(0));
          g.sum += x;
          break;
        }
      }
      ++g.cells;
    }
  }
  sheet += rec(146) + rec(130);
  // The table must hold as many entries as the cells may refer to: both counts are 1,000, and the
  // loop adds "shared 0" to "shared 999".
  std::string sst = rec(159, Fields().u32(shared).u32(shared));
  for (std::uint32_t i = 0; i < shared; ++i) sst += rec(19, Fields().u8(0).str("shared " + std::to_string(i)));
  sst += rec(160);
  // The rId1 here has to match the Id in xl/_rels/workbook.bin.rels, which leads to
  // worksheets/sheet1.bin.
  const Fields sheet_entry = Fields().u32(0).u32(1).str("rId1").str("Data");
  const Fields props = Fields().u32(0).u32(0).str("");
  const std::string book = rec(131) + rec(153, props) + rec(143) + rec(156, sheet_entry) + rec(144) + rec(132);
  const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  ZipOut z;
  (void)z.add("[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"bin\" "
              "ContentType=\"" + std::string(xlsb::ct_main) + "\"/><Override PartName=\"/xl/worksheets/sheet1.bin\" "
              "ContentType=\"" + std::string(xlsb::ct_worksheet) + "\"/><Override PartName=\"/xl/sharedStrings.bin\" "
              "ContentType=\"" + std::string(xlsb::ct_shared_strings) + "\"/></Types>");
  (void)z.add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" + office + "officeDocument\" Target=\"xl/workbook.bin\"/>"
                             "</Relationships>");
  (void)z.add("xl/workbook.bin", book);
  (void)z.add("xl/_rels/workbook.bin.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + office + "worksheet\" Target=\"worksheets/sheet1.bin\"/>"
              "<Relationship Id=\"rId2\" Type=\"" + office + "sharedStrings\" Target=\"sharedStrings.bin\"/>"
              "</Relationships>");
  (void)z.add("xl/worksheets/sheet1.bin", sheet);
  (void)z.add("xl/sharedStrings.bin", sst);
  auto out = z.finish();
  // If the archive can't be finished, `bytes` stays empty while `cells` and `sum` keep the
  // expected values, so the two no longer agree.
  if (out) g.bytes = std::move(*out);
  return g;
}

// Cells and the sum of their numbers in reading order, or -1 cells when the read failed.
std::pair<std::int64_t, double> digest(std::string_view bytes) {
  auto r = read_xlsb(bytes);
  // The -1 tells a failed read from a workbook that opens but has no cells, which gives 0.
  if (!r) return {-1, 0};
  std::int64_t cells = 0;
  double sum = 0;
  for (const auto& sheet : r->first.sheets) {
    sheet->cells.for_each([&](CellRef, const Cell& c) {
      ++cells;
      if (c.value.is_number()) sum += c.value.as_number();
    });
  }
  return {cells, sum};
}

void generated_million_cells(benchmark::State& state) {
  const Generated g = generate(1000, 1000);
  std::int64_t got = 0;
  double sum = 0;
  for (auto _ : state) {
    auto d = digest(g.bytes);
    got = d.first;
    sum = d.second;
    benchmark::DoNotOptimize(got);
  }
  // Comparing doubles exactly works because both sides add the same numbers in the same order, row
  // by row and left to right. A change to the order of either generate or the cell walk can break
  // it by rounding alone.
  if (got != static_cast<std::int64_t>(g.cells) || sum != g.sum) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.cells));
  state.counters["package_MB"] = static_cast<double>(g.bytes.size()) / 1e6;
}
BENCHMARK(generated_million_cells)->Unit(benchmark::kMillisecond);

// A file that can't be opened yields an empty string, which the caller takes as not present.
std::string corpus_file(const std::string& rel) {
  const char* dir = std::getenv("QV_CORPUS_DIR");
  std::ifstream in(std::string(dir ? dir : "../shared/corpus") + "/" + rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The largest .xlsb of the corpus; run from the checkout, or name the corpus in QV_CORPUS_DIR.
void largest_corpus_file(benchmark::State& state) {
  const std::string bytes = corpus_file("test_files/2013/apachepoi_53446.xls.xlsb");
  if (bytes.empty()) {
    state.SkipWithError("corpus file not found");
    return;
  }
  // The first read, outside the timing, sets the result that the timed reads have to repeat. A
  // failed read (-1) and one without cells (0) both stop the benchmark here.
  const auto want = digest(bytes);
  if (want.first <= 0) {
    state.SkipWithError("corpus file did not read");
    return;
  }
  std::pair<std::int64_t, double> got;
  for (auto _ : state) {
    got = digest(bytes);
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * want.first);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(largest_corpus_file)->Unit(benchmark::kMillisecond);

}  // namespace
