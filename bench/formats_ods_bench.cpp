// Importing OpenDocument spreadsheets: a generated document of 1,000,000 cells, and a corpus
// document of 165,969 formula cells.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/date.h"
#include "formats/ods/ods_read.h"
#include "formats/package/zip.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The generator fills one of these while it writes and `digest` fills another from the imported
// workbook; the two are compared exactly, without a tolerance.
struct Expected {
  std::uint64_t cells = 0;
  double sum = 0;  // of every number stored, in row-major order
};

// 1,000 rows of 1,000 cells as a saved document writes them: numbers with their shown text,
// texts, formulas with saved results, and dates, in turn.
std::pair<std::string, Expected> generated_document() {
  std::string x;
  // About 160 bytes for each of the million cells, so that the text does not grow by repeated
  // copying.
  x.reserve(160'000'000);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content"
       " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
       " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
       " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
       " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
       "<office:body><office:spreadsheet><table:table table:name=\"Data\">";
  Expected want;
  for (int r = 0; r < 1'000; ++r) {
    x += "<table:table-row table:style-name=\"ro1\">";
    for (int c = 0; c < 1'000; ++c) {
      const std::string n = std::to_string(r * 1'000 + c);
      switch (c % 4) {
        case 0:
          x += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
               ".5\" calcext:value-type=\"float\"><text:p>" + n + ".5</text:p></table:table-cell>";
          want.sum += r * 1'000 + c + 0.5;
          break;
        case 1:
          x += "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>Item " +
               std::to_string(r % 100) + "</text:p></table:table-cell>";
          break;
        case 2:
          // Rows in a formula count from 1. The saved result is not what the formula gives: C1 is
          // saved as 2 while A1*2 is 1. The sum takes the saved 2, so an import that recalculated
          // would fail the check.
          x += "<table:table-cell table:formula=\"of:=[.A" + std::to_string(r + 1) +
               "]*2\" office:value-type=\"float\" office:value=\"" + n + "\" calcext:value-type=\"float\"><text:p>" + n +
               "</text:p></table:table-cell>";
          want.sum += r * 1'000 + c;
          break;
        default: {
          // Only columns 3, 7, 11 and so on come here, so the days are 4, 8 up to 28 and then 4
          // again; all exist in January, and 4 and 8 need the leading zero.
          const int day = c % 28 + 1;
          x += "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"2024-01-" +
               std::string(day < 10 ? "0" : "") + std::to_string(day) + "\" calcext:value-type=\"date\"><text:p>x</text:p></table:table-cell>";
          // The date must arrive as its serial number in the 1900 system, 45295 for 4 January
          // 2024. The shown text is just x, so the value can come only from the date attribute.
          want.sum += *serial_from_ymd(DateSystem::D1900, 2024, 1, day);
        }
      }
      ++want.cells;
    }
    x += "</table:table-row>";
  }
  x += "</table:table></office:spreadsheet></office:body></office:document-content>";
  ZipOut z;
  (void)z.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
  (void)z.add("content.xml", x);
  return {*z.finish(), want};
}

Expected digest(const Workbook& wb) {
  Expected got;
  for (const auto& s : wb.sheets) {
    got.cells += s->cells.len();
    s->cells.for_each([&](CellRef, const Cell& c) {
      // Texts and other values that are not numbers count as cells but add nothing to the sum.
      if (c.value.is_number()) got.sum += c.value.as_number();
    });
  }
  return got;
}

void generated_million(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the document is built once.
  static const auto doc = generated_document();
  const auto& [bytes, want] = doc;
  Expected got;
  for (auto _ : state) {
    auto r = read_ods(bytes);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    // The walk over a million cells is kept out of the measured time. Freeing the workbook is not:
    // `r` goes out of scope after timing resumes.
    state.PauseTiming();
    got = digest(r->first);
    state.ResumeTiming();
  }
  // Exact equality holds here because the terms are whole numbers or halves and the total stays
  // far below 2^53, so no addition rounds.
  if (got.cells != want.cells || got.sum != want.sum) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(want.cells));
  state.counters["MiB"] = static_cast<double>(bytes.size()) / 1'048'576;
}
BENCHMARK(generated_million)->Unit(benchmark::kMillisecond);

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string, which the caller takes as not found.
  s << in.rdbuf();
  return s.str();
}

void corpus_formula_cells(benchmark::State& state) {
  const auto path = std::filesystem::path(QV_CORPUS_DIR) / "libreoffice_test-files/calc/perf/row-height-calc-on-import.ods";
  const std::string bytes = read_all(path);
  if (bytes.empty()) {
    state.SkipWithError("corpus document not found");
    return;
  }
  // The slow, obvious reference: one import before timing; every timed import must agree.
  auto first = read_ods(bytes);
  if (!first) {
    state.SkipWithError(first.error().text().c_str());
    return;
  }
  const Expected want = digest(first->first);
  Expected got;
  for (auto _ : state) {
    auto r = read_ods(bytes);
    state.PauseTiming();
    // A failed import leaves zeros, which cannot pass the check after the loop.
    got = r ? digest(r->first) : Expected{};
    state.ResumeTiming();
  }
  // The lower bound tests the reference itself: if every import lost the same cells, the
  // comparisons alone would still agree.
  if (got.cells != want.cells || got.sum != want.sum || want.cells <= 165'969) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(want.cells));
  state.counters["cells"] = static_cast<double>(want.cells);
}
BENCHMARK(corpus_formula_cells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
