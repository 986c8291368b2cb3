// Inserting row 1 and deleting it again on a sheet of 1,000,000 numbers with 10,000 formulas
// over them and 1,000 merges, comments and conditional-format ranges, and moving columns B:C
// before column 20 on it; each command includes the full recalculation.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t data_rows = 100'000;
constexpr std::uint32_t data_cols = 10;
constexpr std::uint32_t formula_rows = 10'000;
constexpr std::uint32_t features = 1'000;

Workbook sample() {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < data_rows; ++r)
    for (std::uint32_t c = 0; c < data_cols; ++c) sheet.set_value(r, c, Value::number(double(r) * 0.5 + c));
  for (std::uint32_t r = 0; r < formula_rows; ++r) {
    const std::string row = std::to_string(r * 10 + 1);
    sheet.set_cell(r, 11, Cell::with_formula(Formula("SUM(A" + row + ":J" + row + ")*2")));
  }
  for (std::uint32_t i = 0; i < features; ++i) {
    const std::uint32_t r = 20 + i * 50;
    sheet.merges.push_back(RangeRef(r, 13, r + 1, 14));
    sheet.comments[CellRef{r, 15}] = Comment{.author = "bench", .text = "note " + std::to_string(i)};
    sheet.cond_formats.push_back(CondFormat{.ranges = {RangeRef(r, 0, r + 9, 3)}});
  }
  wb.sheets[0] = Workbook::share(std::move(sheet));
  return wb;
}

void run_or_fail(benchmark::State& state, Session& s, const char* id) {
  JsonObject p;
  p.set("rows", Json("1:1"));
  if (auto r = s.execute(id, Json(std::move(p))); !r) state.SkipWithError(r.error().text().c_str());
}

// Each timed step is one command; the other one puts the sheet back, untimed.
void lines_command(benchmark::State& state, const char* timed, const char* restore, bool restore_first) {
  Session s;
  s.add_document(DocState(sample(), std::nullopt, "Book1"));
  for (auto _ : state) {
    if (restore_first) {
      state.PauseTiming();
      run_or_fail(state, s, restore);
      state.ResumeTiming();
    }
    run_or_fail(state, s, timed);
    if (!restore_first) {
      state.PauseTiming();
      run_or_fail(state, s, restore);
      state.ResumeTiming();
    }
    // Keep the undo list from holding a hundred sheet copies.
    s.documents[0].undo.clear();
  }
  const Sheet& sh = s.documents[0].wb->sheet(0);
  const Cell* first = sh.cell(0, 11);
  if (!first || !first->formula || first->formula->text() != "SUM(A1:J1)*2" || sh.value(0, 11).display() != "90")
    state.SkipWithError("wrong result");
  if (sh.merges.size() != features || sh.comments.size() != features || sh.cond_formats.size() != features)
    state.SkipWithError("features lost");
  state.SetItemsProcessed(state.iterations() * std::int64_t(data_rows) * data_cols);
}

void insert_row_1(benchmark::State& state) { lines_command(state, "home.insertRows", "home.deleteRows", false); }
void delete_row_1(benchmark::State& state) { lines_command(state, "home.deleteRows", "home.insertRows", true); }
BENCHMARK(insert_row_1)->Unit(benchmark::kMillisecond);
BENCHMARK(delete_row_1)->Unit(benchmark::kMillisecond);

// Shifting a column of 1,000,000 formulas "=B1+1" filled down (one shape) one row down: by a
// row inserted above it, or by a cell inserted above it in its own column alone (the formulas
// then keep reading the rows they read, column B staying where it is).
void shift_million_formulas(benchmark::State& state, const char* id, const char* params, const char* last_text) {
  Session s;
  s.new_workbook();
  (void)s.execute("cell.set", *parse_json(R"({"cell":"A1","input":"=B1+1"})"));
  (void)s.execute("edit.fillDown", *parse_json(R"({"range":"A1:A1000000"})"));
  const auto start = (*s.doc())->wb;
  const Json p = *parse_json(params);
  bool right = true;
  for (auto _ : state) {
    bench::restore(state, s, start);
    right = right && s.execute(id, p);
  }
  const Cell* last = (*s.doc())->wb->sheet(0).cell(1'000'000, 0);
  if (!right || !last || !last->formula || last->formula->text() != last_text) state.SkipWithError("wrong shift");
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
void insert_row_million_formulas(benchmark::State& state) {
  shift_million_formulas(state, "home.insertRows", R"({"rows":"1:1"})", "B1000001+1");
}
void insert_cell_million_formulas(benchmark::State& state) {
  shift_million_formulas(state, "home.insertCells", R"({"range":"A1","shift":"down"})", "B1000000+1");
}
BENCHMARK(insert_row_million_formulas)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(insert_cell_million_formulas)->Unit(benchmark::kMillisecond)->Iterations(2);

// B:C before column 20 (index 19) and back: each move is one edit and one recalculation.
void move_columns(benchmark::State& state) {
  Session s;
  s.add_document(DocState(sample(), std::nullopt, "Book1"));
  bool forward = true;
  for (auto _ : state) {
    JsonObject p;
    p.set("cols", Json(forward ? "B:C" : "R:S"));
    p.set("before", Json(forward ? 19u : 1u));
    if (auto r = s.execute("sheet.moveColumns", Json(std::move(p))); !r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    forward = !forward;
    s.documents[0].undo.clear();
  }
  const Sheet& sh = s.documents[0].wb->sheet(0);
  // After an odd number of moves B:C stand at R:S, out of the formulas' ranges, and the formulas
  // themselves stand in column J; the move back gives the sheet as it was.
  const std::string want = forward ? "SUM(A1:J1)*2" : "SUM(A1:H1)*2";
  const Cell* first = sh.cell(0, forward ? 11 : 9);
  if (!first || !first->formula || first->formula->text() != want ||
      sh.value(0, forward ? 11 : 9).display() != (forward ? "90" : "84"))
    state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * std::int64_t(data_rows) * data_cols);
}
BENCHMARK(move_columns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
