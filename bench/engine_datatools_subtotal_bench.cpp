// Subtotals over 10,000 rows in 1,000 groups: every group is a structural row insertion and a
// recalculation, run through the bus as nested commands.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/command.h"
#include "engine/rewrite/rewrite.h"
#include "engine/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

constexpr std::uint32_t rows = 10'000;

// Stands in for the sheet-structure family's row insertion while it is not in the registry.
Result<Json, EngineError> insert_rows(Session& s, const Json& p) {
  auto range = RangeRef::parse(cmd::str_param(p, "rows").value_or(""));
  if (!range) return Err{cmd::bad("home.insertRows", "missing `rows`")};
  const std::uint32_t at = range->start.row;
  auto done = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    const std::size_t index = c.wb.active_sheet;
    const std::string name = c.wb.sheet(index).name;
    rewrite_all_formulas(c, name, Edit{Edit::InsertLines{at, 1, Axis::Row}});
    Sheet* sh = *c.sheet_mut(index);
    sh->cells.shift_rows(at, 1);
    LineMap moved;
    for (auto& [row, e] : sh->rows) moved[row >= at ? row + 1 : row] = e;
    sh->rows = std::move(moved);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}
constexpr CommandSpec stand_in_rows[] = {
    {"home.insertRows", "Insert Sheet Rows", has_doc, insert_rows, Record::JournalUndo, {}, "{rows}", ""},
};
std::span<const CommandSpec> stand_in_specs() { return stand_in_rows; }

void subtotal(benchmark::State& state) {
  std::vector<CommandFamily> families(command_families().begin(), command_families().end());
  if (!command_registry().find("home.insertRows")) families.push_back({"stand-in", stand_in_specs});
  const CommandRegistry registry = CommandRegistry::build(families);
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  sh->set_value(0, 0, Value::text("Key"));
  sh->set_value(0, 1, Value::text("Amount"));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    sh->set_value(r, 0, Value::text("K" + std::to_string((r - 1) / 10)));
    sh->set_value(r, 1, Value::number(r));
  }
  const WorkbookSnapshot original = wb;
  Session s(registry);
  s.new_workbook();
  const Json params = *parse_json(R"({"range":"A1:B10001","groupBy":"A","columns":["B"]})");
  std::uint64_t groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (*s.doc())->wb = original;
    (*s.doc())->undo.clear();
    (*s.doc())->calc->rebuild(*original);
    state.ResumeTiming();
    auto r = s.execute("data.subtotal", params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    groups = *r->get("groups")->as_u64();
  }
  const Sheet& out = (*s.doc())->wb->sheet(0);
  const double want = double(rows) * (rows + 1) / 2;
  if (groups != 1'000 || out.value(rows + 1'001, 1) != Value::number(want)) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(subtotal)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorvane
