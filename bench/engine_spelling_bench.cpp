// The spelling word set built from a 500,000-line list, and a check of 100,000 text cells that
// are all visited (few enough unknown words that the issue limit never stops the walk).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/cmd/spelling/spelling.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The i-th made-up word: letters of i in base 26, three to nine letters long.
std::string word(std::size_t i) {
  std::string w;
  std::size_t x = i * 2654435761u % 1'000'000'007u;
  const std::size_t len = 3 + i % 7;
  for (std::size_t k = 0; k < len; ++k, x /= 26) w += static_cast<char>('a' + x % 26);
  return w;
}

std::string word_list(std::size_t lines) {
  std::string text;
  text.reserve(lines * 10);
  for (std::size_t i = 0; i < lines; ++i) {
    text += word(i);
    text += i % 3 ? "\n" : "\r\n";
  }
  return text;
}

void build_word_set(benchmark::State& state) {
  const std::string text = word_list(500'000);
  for (auto _ : state) {
    auto set = cmd::spelling::words_from_text(text);
    benchmark::DoNotOptimize(set);
    if (set.size() < 400'000) state.SkipWithError("words lost");
  }
  state.SetItemsProcessed(state.iterations() * 500'000);
}
BENCHMARK(build_word_set)->Unit(benchmark::kMillisecond);

void check_text_cells(benchmark::State& state) {
  const cmd::spelling::WordSet set = cmd::spelling::words_from_text(word_list(500'000));
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    // Five known words, two of them with an ending, and an unknown one in every thousandth cell.
    std::string text = word(r) + " " + word(r + 1) + "s, " + word(r + 2) + "ing. " + word(r + 3) + " " + word(r + 4);
    if (r % 1000 == 0) text += " qqqqqqqqqq";
    sheet.set_value(r, 0, Value::text(text));
  }
  wb.sheets[0] = Workbook::share(std::move(sheet));
  Session s;
  s.add_document(DocState(std::move(wb), std::nullopt, "Book1"));
  for (auto _ : state) {
    auto r = cmd::spelling::check(s, Json::object(), set);
    if (!r || r->get("issues")->as_array()->size() != 100) {
      state.SkipWithError("wrong issues");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(check_text_cells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
