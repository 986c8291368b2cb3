// A 60 MB worksheet part parsed row by row: inflated whole first, or parsed while it inflates.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The static's initializer builds the archive on the first call and later calls return the same
// string, so both benchmarks parse identical bytes.
const std::string& package() {
  static const std::string zip = [] {
    std::string xml = "<worksheet><sheetData>";
    // Row 2, for example, holds A2 with the number 14.25 and B2 with shared string index 3.
    for (int r = 1; r <= 600'000; ++r)
      xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 7) +
             ".25</v></c><c r=\"B" + std::to_string(r) + "\" t=\"s\"><v>3</v></c></row>";
    xml += "</sheetData></worksheet>";
    ZipOut z;
    (void)z.add("sheet.xml", xml);
    return *z.finish();
  }();
  return zip;
}

constexpr std::string_view row_names[] = {"row"};

void whole_then_parse(benchmark::State& state) {
  std::size_t rows = 0;
  for (auto _ : state) {
    auto pkg = Package::open(package());
    auto bytes = pkg->read("sheet.xml");
    // Reset in each pass, so the counter reports the rows of one pass, 600,000, and not their sum
    // over the iterations.
    rows = 0;
    auto tree = xml::parse_streaming(**bytes, row_names, [&](El) -> Result<void, IoError> {
      ++rows;
      return {};
    });
    benchmark::DoNotOptimize(tree);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void parse_while_inflating(benchmark::State& state) {
  std::size_t rows = 0;
  for (auto _ : state) {
    auto pkg = Package::open(package());
    auto part = pkg->stream("sheet.xml", Package::max_part);
    PartStream& s = **part;
    rows = 0;
    // The parser pulls its text through this callback, so inflating happens inside the parse call
    // and s has to stay alive until that call returns.
    const xml::Refill refill = [&](std::string& out, std::size_t want) { return s.more(out, want); };
    auto tree = xml::parse_streaming(refill, row_names, [&](El) -> Result<void, IoError> {
      ++rows;
      return {};
    });
    benchmark::DoNotOptimize(tree);
    // Asked only after the parse has drawn its input; a part that fails turns the run into an
    // error instead of a timing.
    if (!s.finish()) state.SkipWithError("part failed");
  }
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(whole_then_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_while_inflating)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
