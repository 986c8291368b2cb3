// Opening and saving workbooks of 100,000 × 10 and 1,000,000 × 10 cells, values only and with a formula column;
// saving and reopening 1,000,000 rows of nine formula columns, whose sheet part is past 1 GB;
// saving 500,000 × 10 cells whose texts are shared as a read file shares them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/package/package.h"
#include "formats/xlsx/cells/formula_copies.h"
#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// rows × 10 cells: numbers, every third column text; with `formulas` the last column sums its row.
Workbook make_book(std::uint32_t rows, bool formulas) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 10; ++c) {
      if (formulas && c == 9) {
        Cell cell = Cell::with_formula(Formula("SUM(A" + std::to_string(r + 1) + ":I" + std::to_string(r + 1) + ")"));
        cell.value = Value::number(r);
        s->cells.set(r, c, std::move(cell));
      } else if (c % 3 == 2) {
        s->cells.set(r, c, Cell(Value::text("t" + std::to_string(r % 1000))));
      } else {
        s->cells.set(r, c, Cell(Value::number(r * 10.0 + c + 0.25)));
      }
    }
  return wb;
}

const std::string& package(std::uint32_t rows, bool formulas) {
  static std::map<std::pair<std::uint32_t, bool>, std::string> cache;
  auto& p = cache[{rows, formulas}];
  if (p.empty()) p = *write_xlsx(make_book(rows, formulas), XlsxKind::Workbook);
  return p;
}

void open_book(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const std::string& bytes = package(rows, state.range(1) != 0);
  const std::uint64_t cells = bench::open_each_step(state, bytes);
  if (cells != std::uint64_t(rows) * 10) state.SkipWithError("wrong cell count");
  state.counters["cells"] = static_cast<double>(cells);
}

// Writes the workbook as a package in each timed step; its size is shown.
void save_each_step(benchmark::State& state, const Workbook& wb) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = write_xlsx(wb, XlsxKind::Workbook);
    size = r ? r->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  if (size == 0) state.SkipWithError("save failed");
  state.counters["bytes"] = static_cast<double>(size);
}

void save_book(benchmark::State& state) {
  save_each_step(state, make_book(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0));
}

// A sheet as a file gives it: 500,000 rows of numbers and three text columns whose equal texts
// share one string, as the reader makes them: 26,000 codes, 20 words and a text of its own per row
// (about 530,000 distinct texts behind 1,500,000 text cells).
void save_shared_texts(benchmark::State& state) {
  static const Workbook wb = [] {
    Workbook w;
    Sheet* s = w.sheet_mut(0);
    std::mt19937_64 rng(5);
    std::vector<std::shared_ptr<const std::string>> codes(26'000), words(20);
    auto shared = [](std::vector<std::shared_ptr<const std::string>>& pool, std::size_t i, auto make) {
      if (!pool[i]) pool[i] = std::make_shared<const std::string>(make());
      return pool[i];
    };
    for (std::uint32_t r = 0; r < 500'000; ++r) {
      const std::size_t code = rng() % codes.size(), word = rng() % words.size();
      std::string own;
      for (std::uint64_t k = 0, n = 4 + rng() % 4; k < n; ++k) own += static_cast<char>('a' + rng() % 26);
      s->cells.set(r, 0, Cell(Value::number(r)));
      s->cells.set(r, 1, Cell(Value::number(static_cast<double>(rng() % 200'000) / 100.0 - 1000.0)));
      s->cells.set(r, 2, Cell(Value::number(static_cast<double>(rng() % 100'000))));
      s->cells.set(r, 3, Cell(Value::text(shared(codes, code, [&] { return std::string(1, static_cast<char>('A' + code % 26)) + std::to_string(code / 26); }))));
      s->cells.set(r, 4, Cell(Value::number(static_cast<double>(rng() % 1'000'000) / 1e6)));
      s->cells.set(r, 5, Cell(Value::text(shared(words, word, [&] { return "word" + std::to_string(word); }))));
      s->cells.set(r, 6, Cell(Value::number(static_cast<double>(rng() % 1000))));
      s->cells.set(r, 7, Cell(Value::number(static_cast<double>(rng() % 2'000'000) / 10'000.0)));
      s->cells.set(r, 8, Cell(Value::text(std::make_shared<const std::string>(std::move(own)))));
      s->cells.set(r, 9, Cell(Value::number(static_cast<double>(1000 * (rng() % 10)))));
    }
    return w;
  }();
  save_each_step(state, wb);
}
BENCHMARK(save_shared_texts)->Unit(benchmark::kMillisecond);

// A million rows of a number and nine formulas, each over the column before, as nine fills of a
// column write them: IF(A1>0,ROUND(A1*2.5+1,2),"a negative value in the column before"), with the
// values they give. Saved, the sheet part is about 1.1 GB: more than a part read whole may be.
Workbook formula_columns(std::uint32_t rows) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  read::FormulaCopies copies;
  const std::string negative = "a negative value in the column before";
  const auto text = std::make_shared<const std::string>(negative);
  for (std::uint32_t r = 0; r < rows; ++r) {
    Value v = Value::number(static_cast<double>(static_cast<std::int64_t>(r * 7919ull % 2001) - 1000));
    s->cells.set(r, 0, Cell(v));
    for (std::uint32_t c = 1; c < 10; ++c) {
      const std::string prev = std::string(1, static_cast<char>('A' + c - 1)) + std::to_string(r + 1);
      Cell cell = Cell::with_formula(copies.read(
          "IF(" + prev + ">0,ROUND(" + prev + "*2.5+1,2),\"" + negative + "\")", CellRef{r, c}, read::FormulaMode{}));
      if (v.is_number())
        v = v.as_number() > 0 ? Value::number(std::round((v.as_number() * 2.5 + 1) * 100) / 100) : Value::text(text);
      else
        v = Value::error(CellError::Value);
      cell.value = v;
      s->cells.set(r, c, std::move(cell));
    }
  }
  return wb;
}

// Saves the sheet of formula_columns and opens the file again; the values read must be those saved.
void save_reopen_formula_columns(benchmark::State& state) {
  static const Workbook wb = formula_columns(static_cast<std::uint32_t>(state.range(0)));
  const Sheet& saved = wb.sheet(0);
  std::uint64_t part = 0, file = 0;
  std::optional<Workbook> read;
  for (auto _ : state) {
    read.reset();
    auto bytes = write_xlsx(wb, XlsxKind::Workbook);
    if (!bytes) {
      state.SkipWithError(("save failed: " + bytes.error().text()).c_str());
      return;
    }
    file = bytes->size();
    if (auto zip = ZipReader::open(*bytes, Package::max_entries))
      for (std::size_t i = 0; i < zip->size(); ++i)
        if (zip->entry(i).name == "xl/worksheets/sheet1.xml") part = zip->entry(i).usize;
    auto opened = read_xlsx(*bytes);
    if (!opened) {
      state.SkipWithError(("open failed: " + opened.error().text()).c_str());
      return;
    }
    read = std::move(opened->first);
  }
  const Sheet& got = read->sheet(0);
  std::uint64_t differ = 0;
  for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(state.range(0)); ++r)
    for (std::uint32_t c = 0; c < 10; ++c) {
      const Cell* a = saved.cells.get(r, c);
      const Cell* b = got.cells.get(r, c);
      differ += !a || !b || !(a->value == b->value) || (c > 0 && !b->formula);
    }
  if (differ != 0 || got.cells.len() != saved.cells.len()) state.SkipWithError("the values read differ from those saved");
  state.counters["sheet part MB"] = static_cast<double>(part) / 1e6;
  state.counters["file MB"] = static_cast<double>(file) / 1e6;
}
BENCHMARK(save_reopen_formula_columns)->ArgName("rows")->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rows of 10 cells; "formulas" 1 makes the last column a formula over the other nine.
BENCHMARK(open_book)->ArgNames({"rows", "formulas"})->Args({100'000, 0})->Args({100'000, 1})->Args({1'000'000, 0})
    ->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(save_book)->ArgNames({"rows", "formulas"})->Args({100'000, 0})->Args({100'000, 1})->Args({1'000'000, 0})
    ->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
