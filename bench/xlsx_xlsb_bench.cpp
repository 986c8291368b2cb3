// Reading binary workbooks: a generated sheet of 1,000,000 cells and the largest corpus file.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "xlsx/xlsb/package_meta.h"
#include "xlsx/xlsb/xlsb.h"
#include "xlsx/zip.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Times reading .xlsb workbooks, one assembled here record by record and one taken from a corpus
// on disk. Small helpers append little-endian fields to a payload, and each payload is framed with
// its type and size before it joins a part; the parts are then zipped into a package. While
// generating, the code keeps the cell count and the sum of the numbers, and digest recomputes both
// from the workbook that was read. The walk over the cells is therefore part of the measured time.
std::string rec(std::uint32_t type, const std::string& payload = {}) {
  std::string out;
  if (type < 0x80) {
    out += static_cast<char>(type);
  } else {
    // Types from 0x80 up take two bytes, the low seven bits first with the top bit set: 159
    // becomes 0x9F 0x01. Two bytes hold types below 0x4000.
    out += static_cast<char>(0x80 | (type & 0x7F));
    out += static_cast<char>(type >> 7);
  }
  std::size_t size = payload.size();
  // The size goes out seven bits at a time, low bits first, with the top bit set while more
  // follow: 300 becomes 0xAC 0x02. The loop body runs at least once, so an empty payload still
  // gets its size byte of 0.
  do {
    unsigned char b = size & 0x7F;
    size >>= 7;
    if (size) b |= 0x80;
    out += static_cast<char>(b);
  } while (size);
  return out + payload;
}

// Shifts put the low byte first whatever the byte order of the host.
void u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Writes the low half of the bit pattern first, which together with u32 gives eight little-endian
// bytes.
void f64(std::string& s, double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  u32(s, static_cast<std::uint32_t>(bits));
  u32(s, static_cast<std::uint32_t>(bits >> 32));
}
// Writes the number of characters, then two bytes for each. The second byte is always zero, so the
// text must be ASCII.
void wstr(std::string& s, const std::string& ascii) {
  u32(s, static_cast<std::uint32_t>(ascii.size()));
  for (char c : ascii) s += std::string{c, '\0'};
}

// The sum is compared exactly, and floating-point addition depends on order, so it must be built
// up in the order in which the reader's cells are visited.
struct Generated {
  std::string bytes;
  std::uint64_t cells = 0;
  double sum = 0;  // of the numbers, in reading order
};

// 1,000 rows of 1,000 cells: RK integers, floats, shared strings, in-cell texts and numeric
// formula results in turn, as a real export mixes them.
Generated generate(std::uint32_t rows, std::uint32_t cols) {
  // The fixed seed gives the same package on every run. Adding or reordering calls to rng changes
  // the data.
  std::mt19937 rng(7);
  Generated g;
  std::string sheet = rec(129) + rec(145);
  const std::uint32_t shared = 1000;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string hdr;
    u32(hdr, r);
    hdr.append(9, '\0');
    u32(hdr, 0);
    sheet += rec(0, hdr);
    for (std::uint32_t c = 0; c < cols; ++c) {
      std::string p;
      u32(p, c);
      u32(p, 0);
      switch (c % 5) {
        case 0: {
          const std::int32_t v = static_cast<std::int32_t>(rng() % 100'000);
          // Shifting by two leaves room for the RK flags, and the 2 marks an integer: v = 5 is
          // stored as 22. Values below 100,000 fit the 30 bits easily.
          u32(p, (static_cast<std::uint32_t>(v) << 2) | 2);
          sheet += rec(2, p);
          g.sum += v;
          break;
        }
        case 1: {
          const double x = static_cast<double>(rng() % 1'000'000) / 1000.0;
          f64(p, x);
          sheet += rec(5, p);
          g.sum += x;
          break;
        }
        case 2:
          // The index must stay below the number of strings written to the shared table further
          // down.
          u32(p, rng() % shared);
          sheet += rec(7, p);
          break;
        case 3:
          wstr(p, "cell text " + std::to_string(rng() % 1000));
          sheet += rec(6, p);
          break;
        default: {
          const double x = static_cast<double>(rng() % 1000);
          f64(p, x);
          // The length is passed explicitly because a string built from the bare literal would end
          // at its first zero byte.
          p += std::string("\0\0", 2);
          // This 3 is the length of the byte string that follows; the two must change together.
          u32(p, 3);
          p += std::string("\x1E\x01\x00", 3);
          u32(p, 0);
          sheet += rec(9, p);
          // The sum takes the result stored with the formula, so a match needs the reader to hand
          // that value back.
          g.sum += x;
          break;
        }
      }
      ++g.cells;
    }
  }
  sheet += rec(146) + rec(130);
  std::string sst_head;
  u32(sst_head, shared);
  u32(sst_head, shared);
  std::string sst = rec(159, sst_head);
  // Position in this loop is the index the cells refer to, so the entries must be written in
  // order.
  for (std::uint32_t i = 0; i < shared; ++i) {
    std::string p(1, '\0');
    wstr(p, "shared " + std::to_string(i));
    sst += rec(19, p);
  }
  sst += rec(160);
  std::string sheet_entry;
  u32(sheet_entry, 0);
  u32(sheet_entry, 1);
  // Must equal the relationship Id in workbook.bin.rels that points to sheet1.bin.
  wstr(sheet_entry, "rId1");
  wstr(sheet_entry, "Data");
  std::string props;
  u32(props, 0);
  u32(props, 0);
  wstr(props, "");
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
  // If zipping fails, bytes stays empty while cells keeps its count, so the benchmark ends with an
  // error.
  if (out) g.bytes = std::move(*out);
  return g;
}

// Cells and the sum of their numbers in reading order, or -1 cells when the read failed.
std::pair<std::int64_t, double> digest(std::string_view bytes) {
  auto r = read_xlsb(bytes);
  // The -1 keeps a failed read apart from a workbook that read well but has no cells.
  if (!r) return {-1, 0};
  std::int64_t cells = 0;
  double sum = 0;
  for (const auto& sheet : r->first.sheets) {
    sheet->cells.for_each([&](CellRef, const Cell& c) {
      ++cells;
      // Texts are counted but add nothing to the sum.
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
  if (got != static_cast<std::int64_t>(g.cells) || sum != g.sum) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.cells));
  state.counters["package_MB"] = static_cast<double>(g.bytes.size()) / 1e6;
}
BENCHMARK(generated_million_cells)->Unit(benchmark::kMillisecond);

std::string corpus_file(const std::string& rel) {
  const char* dir = std::getenv("QV_CORPUS_DIR");
  std::ifstream in(std::string(dir ? dir : "../shared/corpus") + "/" + rel, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string, which the caller takes as not found.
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
  // The expected result comes from the same reader, in an untimed first pass, so the later
  // comparison shows that repeated reads agree.
  const auto want = digest(bytes);
  // Turns away both a failed read (-1) and a workbook without cells (0), which would leave nothing
  // to measure per item.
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
