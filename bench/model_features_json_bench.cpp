// Writing and reading feature records in the JSON workbook form: the share of a save and an
// open that a heavily annotated sheet costs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "model/features/cellmap.h"
#include "model/features/comment.h"
#include "model/features/cond_format.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Measures how long a sheet's comments and conditional-format rules take to write as JSON and to
// read back. A deterministic builder fills one struct, the writer turns it into an object with two
// keys, and the reader parses those keys into the same kind of struct. The write benchmark only
// makes sure that some text came out. The read benchmark prepares its text outside the timed loop
// and compares the result with the input through the defaulted equality, so the round trip is
// checked there.
struct Annotations {
  std::map<CellRef, Comment> comments;
  std::vector<CondFormat> rules;
  bool operator==(const Annotations&) const = default;
};

Annotations annotated_sheet(std::uint32_t comments, std::uint32_t rules) {
  Annotations a;
  for (std::uint32_t i = 0; i < comments; ++i) {
    // Twenty comments go on each row, so i = 45 lands at {2, 5}. No two values of i share a key,
    // and the map ends up with exactly the requested number of entries.
    a.comments[CellRef{i / 20, i % 20}] = Comment{"Reviewer " + std::to_string(i % 7), "Check row " + std::to_string(i),
                                                  {{"Author", "Fixed"}}, i % 2 == 0, false, false,
                                                  {"2024-03-01T10:00:00Z"}};
  }
  for (std::uint32_t i = 0; i < rules; ++i) {
    // Odd i gives a CellIs rule and even i an IconSet, so both alternatives are written and read.
    a.rules.push_back(CondFormat{{RangeRef(i, 0, i + 10, 3)},
                                 i % 2 ? CfRule(CfRule::CellIs{CfOperator::Greater, std::to_string(i), {}, {}})
                                       : CfRule(CfRule::IconSet{"3Arrows", {}, false, true}),
                                 i + 1, false});
  }
  return a;
}

std::string write_text(const Annotations& a) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.begin_object();
  w.key("comments");
  cellmap::serialize(w, a.comments);
  w.field("cond_formats", a.rules);
  w.end_object();
  return w.take();
}

JsonStatus read_text(std::string_view text, Annotations& a) {
  JsonReader r(text);
  // Both keys are required and must match the names write_text uses. The comments need a callback
  // because the map goes through cellmap, not the plain field form.
  auto st = read_record(r, "Annotations", json::required("comments", a.comments,
                                                         [](JsonReader& rr, std::map<CellRef, Comment>& m) {
                                                           return cellmap::deserialize(rr, m);
                                                         }),
                        json::required("cond_formats", a.rules));
  // The first error is returned as it is; finish is called only after the whole record has been
  // read.
  if (!st) return st;
  return r.finish();
}

void write_features(benchmark::State& state) {
  // The benchmark argument sets the number of comments only; the number of rules stays at 2,000.
  const Annotations a = annotated_sheet(static_cast<std::uint32_t>(state.range(0)), 2'000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_text(a);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  if (bytes == 0) state.SkipWithError("nothing written");
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(write_features)->Arg(20'000);

void read_features(benchmark::State& state) {
  const Annotations a = annotated_sheet(static_cast<std::uint32_t>(state.range(0)), 2'000);
  const std::string text = write_text(a);
  // Each iteration reads into this same object, so a read that appended to old rules instead of
  // replacing them would fail the comparison below.
  Annotations back;
  for (auto _ : state) {
    auto st = read_text(text, back);
    if (!st) state.SkipWithError(st.error().text().c_str());
  }
  if (!(back == a)) state.SkipWithError("read back differs");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_features)->Arg(20'000);

}  // namespace
}  // namespace quorvane
