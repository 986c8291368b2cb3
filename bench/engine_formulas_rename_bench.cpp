// Renaming a defined name used by 200,000 formula cells: the rewrite alone (with the index of
// name mentions built), and the whole command with its recalculation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/cmd/formulas/formulas.h"
#include "engine/names/name_uses.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t formula_rows = 200'000;

Workbook sample() {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < formula_rows; ++r) {
    sheet.set_value(r, 0, Value::number(r));
    sheet.set_cell(r, 1, Cell::with_formula(Formula("Rate*A" + std::to_string(r + 1))));
  }
  wb.sheets[0] = Workbook::share(std::move(sheet));
  wb.names.push_back(DefinedName{"Rate", std::nullopt, "0.2", "", false});
  return wb;
}

void rewrite_only(benchmark::State& state) {
  const Workbook base = sample();
  for (auto _ : state) {
    // Only the rewrite is timed: not the copy, nor freeing the rewritten sheet.
    Workbook wb = base;
    const auto start = std::chrono::steady_clock::now();
    names::NameUses uses;
    cmd::formulas::rename_name_in_formulas(wb, uses, "Rate", std::nullopt, "TaxRate");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(wb.sheets.data());
  }
  state.SetItemsProcessed(state.iterations() * formula_rows);
}
BENCHMARK(rewrite_only)->UseManualTime()->Unit(benchmark::kMillisecond);

void define_name_command(benchmark::State& state) {
  Session s;
  s.add_document(DocState(sample(), std::nullopt, "Book1"));
  bool forward = true;
  for (auto _ : state) {
    JsonObject p;
    p.set("name", Json(forward ? "TaxRate" : "Rate"));
    p.set("oldName", Json(forward ? "Rate" : "TaxRate"));
    p.set("refersTo", Json("=0.2"));
    auto r = s.execute("formulas.defineName", Json(std::move(p)));
    if (!r) {
      state.SkipWithError("command failed");
      break;
    }
    forward = !forward;
  }
  const Cell* last = s.documents[0].wb->sheet(0).cell(formula_rows - 1, 1);
  if (!last || !last->formula || last->formula->text().find("Rate") == std::string::npos)
    state.SkipWithError("formula not renamed");
  state.SetItemsProcessed(state.iterations() * formula_rows);
}
BENCHMARK(define_name_command)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
