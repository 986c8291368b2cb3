// Reading and writing a 50 MB workbook-like JSON document: throughput in bytes per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The 50 MB document; the 1 MB one shows the parser's own speed once the allocator reuses the
// memory of the previous round instead of taking fresh pages from the system.
constexpr std::size_t big_bytes = 50u << 20;
constexpr std::size_t small_bytes = 1u << 20;

// One record of the "cells" array. A style without a value stands for a null in the document.
struct Cell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  double number = 0;
  std::string text;
  std::optional<std::uint32_t> style;
};

// Lets a list of Cell be read straight from the text, with no value tree in between. The field
// names have to match those written by make_document.
JsonStatus read_json(JsonReader& r, Cell& c) {
  return read_record(r, "Cell", json::required("row", c.row), json::required("col", c.col),
                     json::required("number", c.number), json::required("text", c.text),
                     json::optional("style", c.style));
}

struct Doc {
  std::string text;
  std::size_t cells = 0;
};

// A pretty-printed file of cell records with numbers, texts (some escaped) and nulls.
Doc make_document(std::size_t target_bytes) {
  std::mt19937_64 rng(42);
  const char* words[] = {"alpha", "beta", "Quarterly total", "naïve café", "tab\there", "\"quoted\"", "x"};
  JsonWriter w(JsonWriter::Layout::Pretty);
  Doc d;
  w.begin_object();
  w.field("name", "Sheet1");
  w.key("cells");
  w.begin_array();
  while (w.text().size() < target_bytes) {
    w.begin_object();
    // Sixteen cells to a row: cell 35 lands in row 2, column 3.
    w.field("row", static_cast<std::uint32_t>(d.cells / 16));
    w.field("col", static_cast<std::uint32_t>(d.cells % 16));
    // The shift leaves 53 random bits, which a double holds exactly. Scaling by a power of two
    // between 0 and -59 then spreads the values from very large to small fractions.
    w.field("number", std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)));
    w.field("text", words[rng() % 7]);
    w.field("style", rng() % 3 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(rng() % 50)) : std::nullopt);
    w.end_object();
    ++d.cells;
  }
  w.end_array();
  w.end_object();
  d.text = w.take();
  return d;
}

// Both documents are built on the first call, whichever is asked for, and live until the program
// ends, so the returned reference stays valid. An argument of 1 picks the small one and any other
// value the big one. Callers fetch the document before their timed loop.
const Doc& document(std::int64_t mb) {
  static const Doc big = make_document(big_bytes);
  static const Doc small = make_document(small_bytes);
  return mb == 1 ? small : big;
}

void json_parse_value(benchmark::State& state) {
  const Doc& doc = document(state.range(0));
  std::size_t cells = 0;
  for (auto _ : state) {
    auto v = parse_json(doc.text);
    // A failed parse counts as 0 cells, which the check after the loop reports. The tree is local
    // to the round, so freeing it is timed as well.
    cells = v ? v->get("cells")->as_array()->size() : 0;
    benchmark::DoNotOptimize(cells);
  }
  if (cells != doc.cells) state.SkipWithError("wrong cell count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}
BENCHMARK(json_parse_value)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);

void json_read_records(benchmark::State& state) {
  const Doc& doc = document(state.range(0));
  std::size_t cells = 0;
  for (auto _ : state) {
    JsonReader r(doc.text);
    std::string name;
    std::vector<Cell> list;
    auto st = read_record(r, "Doc", json::required("name", name), json::required("cells", list));
    // finish runs after a successful read, and a failure of either step gives a count of 0.
    if (st) st = r.finish();
    cells = st ? list.size() : 0;
    benchmark::DoNotOptimize(cells);
  }
  if (cells != doc.cells) state.SkipWithError("wrong cell count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}
BENCHMARK(json_read_records)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);

// Passes over the whole document without storing its values, a baseline for the benchmarks that
// do. With no cells to count, the check is that both skip and finish succeed.
void json_skip(benchmark::State& state) {
  const Doc& doc = document(state.range(0));
  bool ok = false;
  for (auto _ : state) {
    JsonReader r(doc.text);
    auto st = r.skip();
    ok = st && r.finish();
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("skip failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}
BENCHMARK(json_skip)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);

void json_write_pretty(benchmark::State& state) {
  const Doc& doc = document(state.range(0));
  // Parsed once outside the loop, so the timing covers writing alone.
  auto v = parse_json(doc.text);
  if (!v) {
    state.SkipWithError("parse failed");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string out = v->dump_pretty();
    size = out.size();
    benchmark::DoNotOptimize(size);
  }
  // Keys come out sorted, so the size matches but not the text.
  if (size != doc.text.size()) state.SkipWithError("wrong output size");
  // Counts the bytes produced, where the reading benchmarks count the bytes consumed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(json_write_pretty)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
