// Zipping and unzipping a package of about 100 MB of parts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/package/package.h"
#include "formats/package/zip.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using Parts = std::vector<std::pair<std::string, std::string>>;

// Four worksheets of 24 MB and a shared-string part of 4 MB.
const Parts& parts() {
  // Built once and kept, so zipping, unzipping and the byte totals all refer to the same parts.
  static const Parts p = [] {
    Parts out;
    for (int sheet = 1; sheet <= 4; ++sheet) {
      std::string s = "<worksheet><sheetData>";
      for (int r = 1; s.size() < 24'000'000; ++r) {
        const std::string row = std::to_string(r);
        s += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + std::to_string((r * 7919 + sheet) % 1000003) +
             "</v></c><c r=\"B" + row + "\" t=\"s\"><v>" + std::to_string(r % 997) + "</v></c></row>";
      }
      s += "</sheetData></worksheet>";
      // BM_Unzip looks the parts up by these same names. The text is moved, which saves copying 24
      // MB per sheet.
      out.emplace_back("xl/worksheets/sheet" + std::to_string(sheet) + ".xml", std::move(s));
    }
    std::string sst = "<sst>";
    for (int i = 0; sst.size() < 4'000'000; ++i) sst += "<si><t>text number " + std::to_string(i * 31) + "</t></si>";
    sst += "</sst>";
    out.emplace_back("xl/sharedStrings.xml", std::move(sst));
    return out;
  }();
  return p;
}

// Counts the unpacked bytes, so both benchmarks give their speed in unpacked data and their rates
// can be compared.
std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const auto& [name, bytes] : parts()) n += static_cast<std::int64_t>(bytes.size());
  return n;
}

// Gives an empty string when adding a part or finishing fails. A finished archive is never empty,
// so BM_Zip can take size 0 as failure.
std::string zip_all() {
  ZipOut z;
  for (const auto& [name, bytes] : parts())
    if (!z.add(name, bytes)) return {};
  auto out = z.finish();
  return out ? std::move(*out) : std::string();
}

void BM_Zip(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string zip = zip_all();
    size = zip.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
  state.counters["archive_bytes"] = static_cast<double>(size);
  if (size == 0) state.SkipWithError("zip failed");
}
BENCHMARK(BM_Zip)->Unit(benchmark::kMillisecond);

void BM_Unzip(benchmark::State& state) {
  // Zipped once before the loop, so only opening and reading are timed.
  const std::string zip = zip_all();
  std::int64_t read = 0;
  for (auto _ : state) {
    read = 0;
    auto pkg = Package::open(zip);
    if (!pkg) {
      state.SkipWithError("open failed");
      break;
    }
    for (const auto& [name, bytes] : parts()) {
      auto part = pkg->read(name);
      // The result can hold an error or an empty pointer, and both are tested before use. Such a
      // part adds no bytes, so the total checked after the loop comes out too low.
      if (part && *part) read += static_cast<std::int64_t>((*part)->size());
    }
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
  if (read != total_bytes()) state.SkipWithError("wrong byte count");
}
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
