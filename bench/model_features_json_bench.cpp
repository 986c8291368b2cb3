// Writing and reading a sheet's feature records in the JSON workbook form: the share of a save
// and an open that a heavily annotated sheet costs.
#include <benchmark/benchmark.h>

#include <string>

#include "model/features/sheet_features.h"

namespace quorvane {
namespace {

SheetFeatures annotated_sheet(std::uint32_t comments, std::uint32_t rules) {
  SheetFeatures f;
  for (std::uint32_t i = 0; i < comments; ++i) {
    f.comments[CellRef{i / 20, i % 20}] = Comment{"Reviewer " + std::to_string(i % 7), "Check row " + std::to_string(i),
                                                  {{"Author", "Fixed"}}, i % 2 == 0, false, false,
                                                  {"2024-03-01T10:00:00Z"}};
    if (i % 4 == 0) f.hyperlinks[CellRef{i / 20, i % 20}] = Hyperlink{"https://example.com/" + std::to_string(i), {}};
  }
  for (std::uint32_t i = 0; i < rules; ++i) {
    f.cond_formats.push_back(CondFormat{{RangeRef(i, 0, i + 10, 3)},
                                        i % 2 ? CfRule(CfRule::CellIs{CfOperator::Greater, std::to_string(i), {}, {}})
                                              : CfRule(CfRule::IconSet{"3Arrows", {}, false, true}),
                                        i + 1, false});
  }
  return f;
}

void write_features(benchmark::State& state) {
  const SheetFeatures f = annotated_sheet(static_cast<std::uint32_t>(state.range(0)), 2'000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    JsonWriter w(JsonWriter::Layout::Pretty);
    w.write(f);
    bytes = w.text().size();
    benchmark::DoNotOptimize(bytes);
  }
  if (bytes == 0) state.SkipWithError("nothing written");
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(write_features)->Arg(20'000);

void read_features(benchmark::State& state) {
  const SheetFeatures f = annotated_sheet(static_cast<std::uint32_t>(state.range(0)), 2'000);
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.write(f);
  const std::string text = w.take();
  SheetFeatures back;
  for (auto _ : state) {
    auto st = read_json_text(text, back);
    if (!st) state.SkipWithError(st.error().text().c_str());
  }
  if (!(back == f)) state.SkipWithError("read back differs");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_features)->Arg(20'000);

}  // namespace
}  // namespace quorvane
